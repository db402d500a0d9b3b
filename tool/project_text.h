// The project's strings as setup will read them: converted to the package's code page,
// checked for characters that setup cannot show or that would cut a path, with messages at
// the key that gave them.
#ifndef QUORVEL_TOOL_PROJECT_TEXT_H
#define QUORVEL_TOOL_PROJECT_TEXT_H

#include <filesystem>
#include <string>
#include <vector>

#include "tool/toml_access.h"

namespace quorvel {

class ProjectText {
public:
    // Files named by the project are looked for relative to `base`. `code_page_given`:
    // false when the project's code_page was refused and `code_page` only stands in for it;
    // then what that one cannot represent is not reported, as the project meant another.
    ProjectText(TomlAccess &toml, int code_page, std::filesystem::path base, bool code_page_given = true)
        : toml_(toml), code_page_(code_page), base_(std::move(base)), code_page_given_(code_page_given)
    {
    }

    int code_page() const { return code_page_; }

    // UTF-8 -> code page, with the message for text that is no UTF-8, does not fit the code
    // page or holds a NUL.
    bool convert(const toml::node *n, const std::string &key, const std::string &utf8, std::string *out);
    // False (with the message) for a control character; `allow_lines` lets CR, LF, TAB by.
    bool no_control(const toml::node *n, const std::string &key, const std::string &s, bool allow_lines);
    // A UTF-8 text file (a BOM is dropped, line ends become CR LF) in the code page.
    bool read_file(const toml::node *n, const std::string &key, const std::string &name, std::string *out);
    // Path parts -> code page bytes joined with backslashes. `subject` starts the message
    // ("DIR/x.txt: its installed path \"...\"") when the parts come from a source file.
    bool path_bytes(const toml::node *n, const std::string &key, const std::vector<std::string> &parts,
                    std::string *out, const std::string &subject = "");

private:
    // The message for text that to_code_page refused with `bad`, about `subject` (a file or
    // path and a space, or ""); a `name` (of a file or folder) is renamed, a text edited.
    void refuse(const toml::node *n, const std::string &key, const std::string &subject, const std::string &bad,
                bool name);

    TomlAccess &toml_;
    int code_page_;
    std::filesystem::path base_;
    bool code_page_given_;
};

}  // namespace quorvel

#endif
