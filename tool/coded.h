// The package's coded fields, one table each: the names a project file writes and the
// byte that setup reads for them. The loader looks names up (name -> code) and inspect
// and the log view print them (code -> name) from the same rows, so the two can never
// disagree about a name.
#ifndef QUORVEL_TOOL_CODED_H
#define QUORVEL_TOOL_CODED_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

struct CodedName {
    const char *name;
    unsigned code;
    const char *covers = nullptr;  // what the name stands for, where the name alone does not say
};

// One field's rows, in the order that messages list them.
class CodedTable {
public:
    template <std::size_t N>
    constexpr explicit CodedTable(const CodedName (&rows)[N]) : rows_(rows), size_(N) {}

    const CodedName *begin() const { return rows_; }
    const CodedName *end() const { return rows_ + size_; }
    // nullptr when no row has that name (exact spelling) or that code.
    const CodedName *find(const std::string &name) const;
    const char *name_of(unsigned code) const;
    // Every name, in `quote` when one is given.
    std::vector<std::string> names(const char *quote = "") const;
    // Every name, those that cover more than they say followed by what: "vista (Windows
    // Vista, 7, ...)".
    std::vector<std::string> described_names() const;

private:
    const CodedName *rows_;
    std::size_t size_;
};

// [requirements] systems: the code is the index of the system's flag byte (SYS_*).
CodedTable systems();
// The systems row that another way of naming a Windows means ("win7", "Windows XP",
// "2008 R2"; letter case, spaces, "-" and "_" do not count), with that Windows' own name in
// `windows` ("Windows 7"; "" when `written` is the row's name spelt another way); nullptr
// when `written` names no Windows that setup knows.
const CodedName *find_system_alias(const std::string &written, std::string *windows);
// [requirements] dotnet: the .NET requirement byte (DOTNET_NONE .. DOTNET_MAX).
CodedTable dotnet_versions();
// The {Token} of install.folder: the folder code (FOLDER_*) that starts the default-folder
// field. A literal path (FOLDER_LITERAL) has no row.
CodedTable folder_tokens();
// The keys of [shortcuts]: the record's code (SHORTCUT_*); "group" first.
CodedTable shortcut_kinds();
// [banner] align: the banner block's setting byte (BANNER_ALIGN_*).
CodedTable banner_alignments();

// Registry roots: the short and the long name both name one.
struct RootKey {
    const char *short_name;
    const char *long_name;
    std::uint32_t value;
};
std::vector<std::string> root_key_names();          // the short names, in value order
const RootKey *find_root_key(const std::string &name);  // either name; nullptr if none
const char *root_key_name(std::uint32_t root);         // the short name, "?" if none

}  // namespace quorvel

#endif
