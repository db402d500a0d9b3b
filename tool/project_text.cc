/*
 * Turns UTF-8 strings of the project, the text files it names and lists of path parts into bytes
 * of one code page, and reports what will not go through at the TOML node that gave it. The three
 * converting methods call to_code_page and hand its failure text to refuse, which words the
 * message while they return false. Two of them write *out only on success; path_bytes builds it up
 * in place. The control character check is a separate step that callers add where they need it.
 */
#include "tool/project_text.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "tool/text.h"
#include "tool/win_path.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

// to_code_page's "byte N" for input that is not UTF-8; a character is at most 4 bytes.
bool not_utf8(const std::string &bad) { return bad.size() > 4 && bad.compare(0, 5, "byte ") == 0; }

}  // namespace

// Can stay silent: a character that does not fit is reported only when code_page_given_ is true,
// yet the caller returns false all the same. So a false result does not prove that a message was
// given.
void ProjectText::refuse(const toml::node *n, const std::string &key, const std::string &subject,
                         const std::string &bad, bool name)
{
    if (not_utf8(bad))
        toml_.error(n, key, subject + "is not valid UTF-8 (" + bad + "); " + (name ? "rename it" : "save it as UTF-8"));
    else if (code_page_given_)
        toml_.error(n, key,
                    subject + "holds \"" + bad + "\", which code page " + std::to_string(code_page_) +
                        " cannot represent; " + (name ? "rename" : "remove") + " it or choose another code_page");
}

bool ProjectText::convert(const toml::node *n, const std::string &key, const std::string &utf8, std::string *out)
{
    std::string bad;
    std::optional<std::string> s = to_code_page(utf8, code_page_, &bad);
    if (!s) {
        refuse(n, key, "", bad, false);
        return false;
    }
    // A std::string carries a NUL like other bytes, but a reader of zero-terminated strings would
    // stop there.
    if (s->find('\0') != std::string::npos) {
        toml_.error(n, key, "holds a NUL character; remove it");
        return false;
    }
    *out = std::move(*s);
    return true;
}

bool ProjectText::no_control(const toml::node *n, const std::string &key, const std::string &s, bool allow_lines)
{
    // Unsigned, because as a signed char the code page bytes from 0x80 up would be negative and
    // count as below 0x20.
    for (unsigned char c : s)
        if (c < 0x20 && !(allow_lines && (c == '\r' || c == '\n' || c == '\t'))) {
            toml_.error(n, key, "holds a control character; remove it");
            return false;
        }
    return true;
}

bool ProjectText::read_file(const toml::node *n, const std::string &key, const std::string &name, std::string *out)
{
    fs::path path = base_ / name;
    std::ifstream in(path, std::ios::binary);
    // Opening a folder for reading can succeed on Linux, so that is asked separately. An absolute
    // `name` replaces base_ in the path above.
    if (!in || fs::is_directory(path)) {
        toml_.error(n, key,
                    path.string() +
                        " does not exist or cannot be read; check the path (it is relative to "
                        "the folder of " +
                        toml_.label() + ")");
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // compare takes what there is of a text shorter than three bytes, so an empty file passes
    // through here unharmed.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::string bad;
    std::optional<std::string> s = to_code_page(crlf_lines(text), code_page_, &bad);
    if (!s) {
        refuse(n, key, path.string() + " ", bad, false);
        return false;
    }
    if (s->find('\0') != std::string::npos) {
        toml_.error(n, key, path.string() + " holds a NUL character; remove it");
        return false;
    }
    *out = std::move(*s);
    return true;
}

bool ProjectText::path_bytes(const toml::node *n, const std::string &key, const std::vector<std::string> &parts,
                             std::string *out, const std::string &subject)
{
    out->clear();
    for (const std::string &part : parts) {
        std::string bad;
        // Converted one part at a time, so a backslash byte found below belongs to the part and
        // not to a separator.
        std::optional<std::string> bytes = to_code_page(part, code_page_, &bad);
        std::string what = subject.empty() ? "\"" + join_backslash(parts) + "\"" : subject;
        if (!bytes) {
            refuse(n, key, what + " ", bad, true);
            return false;
        }
        // setup cuts paths at every backslash byte, also one inside a double-byte character.
        if (code_page_is_double_byte(code_page_) && bytes->find('\\') != std::string::npos) {
            toml_.error(n, key,
                        what + " holds \"" + part + "\", whose code page " + std::to_string(code_page_) +
                            " encoding contains a backslash byte, which setup would take for a folder "
                            "separator; rename it");
            return false;
        }
        // Tests the result and not the index: an empty first part gives no leading backslash.
        if (!out->empty())
            *out += '\\';
        *out += *bytes;
    }
    return true;
}

}  // namespace quorvel
