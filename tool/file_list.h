// The [[files]] of a project: each entry's file, folder or pattern found on disk, given
// its installed path, and checked against the others (one file per path, no file where a
// folder must be, nothing in the uninstaller's place).
#ifndef QUORVEL_TOOL_FILE_LIST_H
#define QUORVEL_TOOL_FILE_LIST_H

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tool/project_data.h"
#include "tool/project_text.h"
#include "tool/toml_access.h"

namespace quorvel {

class FileList {
public:
    // The files found go to `files`, in the order of the tables, each table's sorted part
    // by part. Sources are relative to `base`.
    FileList(TomlAccess &toml, ProjectText &text, std::filesystem::path base, std::vector<PackagedFile> &files)
        : toml_(toml), text_(text), base_(std::move(base)), files_(files)
    {
    }

    // Reads every [[files]] table of `root`.
    void read(const toml::table &root);

    // The packaged file that `path` (as a project writes an installed path) names, in the
    // spelling of its file record; false with the message at `key` when none. When some
    // [[files]] entry was refused, a path that names none gets no message of its own: it
    // would only repeat that refusal for each shortcut to the file.
    bool find_installed(const toml::node *n, const std::string &key, const std::string &path, std::string *out);

private:
    void read_entry(const toml::table &t, const std::string &prefix);
    void add(const toml::node *n, const std::string &key, const std::filesystem::path &source,
             const std::vector<std::string> &parts);

    TomlAccess &toml_;
    ProjectText &text_;
    std::filesystem::path base_;
    std::vector<PackagedFile> &files_;
    std::map<std::string, std::size_t> index_;  // folded installed path -> files_[i]
    std::set<std::string> folders_;             // folded folders that files lie in
    bool incomplete_ = false;                   // an entry was refused, so files may be missing
};

}  // namespace quorvel

#endif
