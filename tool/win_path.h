// Paths inside the installation, as setup and the uninstaller use them: relative to the
// install directory, parts separated by backslashes, each part a valid Windows file name.
#ifndef QUORVEL_TOOL_WIN_PATH_H
#define QUORVEL_TOOL_WIN_PATH_H

#include <string>
#include <vector>

namespace quorvel {

// Splits a relative path written with '/' or '\' into its parts. With `allow_empty`, ""
// (and a lone separator at the end) is the install directory itself. False with a
// reason ("carries a drive", "holds \"..\"", ...) that completes "<path> ...".
bool split_relative_path(const std::string &path, bool allow_empty, std::vector<std::string> *parts,
                         std::string *why);

// Checks one part (a file or folder name); false with a reason as above.
bool check_name_part(const std::string &part, std::string *why);

// The reason for a name that holds the control character `c`. A backspace, tab, line feed,
// form feed or carriage return is most likely a path's backslash that a double-quoted TOML
// string took for an escape ("C:\new" in double quotes), and the reason says so.
std::string control_character_reason(unsigned char c);

// Joins parts with backslashes.
std::string join_backslash(const std::vector<std::string> &parts);

// ASCII case folding, as Windows compares file names for the characters that matter here.
std::string fold_case(const std::string &s);

}  // namespace quorvel

#endif
