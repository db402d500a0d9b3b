// The grammar of install.folder, the default install directory: a {Token} for a folder
// that setup looks up on the user's machine and a folder below it ("{ProgramFiles}\Acme"),
// or a full path that setup uses as it is ("C:\Acme", "\\server\share\Acme").
#ifndef QUORVEL_TOOL_INSTALL_FOLDER_H
#define QUORVEL_TOOL_INSTALL_FOLDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

struct InstallFolder {
    std::uint8_t code = 0;           // the token's FOLDER_* code, or FOLDER_LITERAL
    std::string head;                // a full path's "C:\" or "\\"; empty after a token
    std::vector<std::string> parts;  // the folders after the token or the head, as written
};

// Reads `folder` as written in the project (UTF-8, '/' or '\'). False with the message that
// follows "install.folder: " when it is neither form.
bool parse_install_folder(const std::string &folder, InstallFolder *out, std::string *why);

}  // namespace quorvel

#endif
