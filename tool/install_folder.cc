/*
 * Splits the text of install.folder into a code, a head and a list of folders, or explains why it
 * cannot. The entry point clears the result, refuses control characters and then picks the token
 * or the full path parser by the first character. Both leave the folders to split_relative_path
 * and set the code last, so a refused text leaves code at 0, though head or parts may already be
 * filled.
 */
#include "tool/install_folder.h"

#include <algorithm>
#include <cctype>

#include "common/package.h"
#include "tool/coded.h"
#include "tool/text.h"
#include "tool/win_path.h"

namespace quorvel {
namespace {

// Follows a reason directly, hence the leading semicolon. The message shows two backslashes, as
// they are typed between TOML's double quotes.
const char kExample[] =
    "; write a token and a folder, such as \"{ProgramFiles}\\\\Acme\", or a full path such as "
    "\"C:\\\\Acme\"";

bool parse_token_folder(const std::string &folder, InstallFolder *out, std::string *why)
{
    std::size_t close = folder.find('}');
    // Without a '}' the whole text counts as the token, so "{ProgramFiles" is reported as an
    // unknown token.
    std::string token = folder.substr(0, close == std::string::npos ? close : close + 1);
    const CodedName *found = folder_tokens().find(token);
    if (!found) {
        std::vector<std::string> names = folder_tokens().names();
        std::string near = closest(token, names);
        *why = "\"" + folder + "\" starts with the unknown token " + token + "; use " +
               (near.empty() ? join_names(names) : near);
        return false;
    }
    std::string rest = folder.substr(token.size());
    // Drops one separator at most; a second stays in `rest` for split_relative_path to judge.
    if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
        rest.erase(0, 1);
    if (rest.empty()) {
        *why = "\"" + folder + "\" names the shared folder itself; add your product's folder, such as \"" + token +
               "\\\\Acme\"";
        return false;
    }
    std::string reason;
    if (!split_relative_path(rest, false, &out->parts, &reason)) {
        *why = "\"" + folder + "\": the folder after " + token + " " + reason + kExample;
        return false;
    }
    out->code = (std::uint8_t)found->code;
    return true;
}

// A drive and a folder, or a UNC path of a server, a share and a folder.
bool parse_full_path(const std::string &folder, InstallFolder *out, std::string *why)
{
    std::string path = folder;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string rest;
    // The size test comes first and keeps the three index reads in range. "C:Acme" fails here, as
    // its third character is no backslash.
    if (path.size() >= 3 && std::isalpha((unsigned char)path[0]) && path[1] == ':' && path[2] == '\\') {
        out->head = path.substr(0, 3);
        rest = path.substr(3);
    } else if (path.compare(0, 2, "\\\\") == 0) {
        out->head = "\\\\";
        rest = path.substr(2);
    } else {
        *why = "\"" + folder + "\" is neither a token nor a full path" + kExample;
        return false;
    }
    std::string reason;
    bool unc = out->head == "\\\\";
    // The count of parts is read only after the split has filled them: "\\server\share" gives two
    // and is refused. For a UNC path the general reason below replaces the one from the split.
    if (rest.empty() || !split_relative_path(rest, false, &out->parts, &reason) || (unc && out->parts.size() < 3)) {
        if (rest.empty() || unc)
            reason = rest.empty() ? "names no folder" : "needs a server, a share and a folder";
        *why = "\"" + folder + "\" " + reason + kExample;
        return false;
    }
    out->code = FOLDER_LITERAL;
    return true;
}

}  // namespace

bool parse_install_folder(const std::string &folder, InstallFolder *out, std::string *why)
{
    *out = InstallFolder();
    // Told before the form, which "C:\new" (C:, a line feed, "ew") would fail too; shown
    // with its escapes, so that no control character reaches the terminal.
    for (unsigned char c : folder)
        if (c < 0x20) {
            *why = quoted(folder) + " " + control_character_reason(c);
            return false;
        }
    // A leading '{' settles the form, so a misspelt token gets a message about tokens. Empty text
    // goes on to the full path parser, which refuses it.
    if (!folder.empty() && folder[0] == '{')
        return parse_token_folder(folder, out, why);
    return parse_full_path(folder, out, why);
}

}  // namespace quorvel
