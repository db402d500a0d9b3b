/*
 * Validates relative paths for Windows and reports each refusal as text that completes a sentence
 * about the path. split_relative_path first rejects absolute and drive paths, then cuts at either
 * separator and hands each non-empty piece to check_name_part. Checking stops at the first
 * problem, so the order of the tests decides which reason is given. join_backslash turns accepted
 * parts back into one path.
 */
#include "tool/win_path.h"

#include <cctype>

namespace quorvel {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Only the text before the first dot counts, lower-cased and without trailing spaces: "NUL .txt"
// gives "nul ", then "nul", and matches. com and lpt need exactly one digit from 1 to 9, so "com0"
// and "com10" are ordinary names.
bool is_device_name(const std::string &part)
{
    // Windows reserves these names with any extension: "nul.txt" is the device too.
    std::string stem = fold_case(part.substr(0, part.find('.')));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    static const char *const kNames[] = {"con", "prn", "aux", "nul"};
    for (const char *n : kNames)
        if (stem == n)
            return true;
    if (stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
        stem[3] >= '1' && stem[3] <= '9')
        return true;
    return false;
}

}  // namespace

std::string fold_case(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

std::string control_character_reason(unsigned char c)
{
    std::string why = "holds a control character, which Windows file names cannot hold";
    if (std::string("\b\t\n\f\r").find((char)c) != std::string::npos)
        why += " (in double quotes a backslash before b, t, n, f or r makes one: write each backslash of a path "
               "twice, or put the path in single quotes)";
    return why;
}

// `part` must not be empty, since back() is called on it; split_relative_path refuses empty parts
// beforehand. `why` is written only on failure.
bool check_name_part(const std::string &part, std::string *why)
{
    if (part == "." || part == "..") {
        *why = "holds \"" + part + "\"";
        return false;
    }
    for (unsigned char c : part) {
        if (c < 0x20) {
            *why = control_character_reason(c);
            return false;
        }
        if (std::string("<>:\"/\\|?*").find((char)c) != std::string::npos) {
            *why = std::string("holds the character ") + (char)c + ", which Windows file names cannot hold";
            return false;
        }
    }
    if (part.back() == '.' || part.back() == ' ') {
        *why = "has the name \"" + part + "\" ending in a dot or a space, which Windows drops";
        return false;
    }
    if (is_device_name(part)) {
        *why = "uses the device name \"" + part + "\"";
        return false;
    }
    return true;
}

bool split_relative_path(const std::string &path, bool allow_empty, std::vector<std::string> *parts,
                         std::string *why)
{
    parts->clear();
    if (path.empty()) {
        if (allow_empty)
            return true;
        *why = "is empty";
        return false;
    }
    if (is_separator(path[0])) {
        *why = "is absolute";
        return false;
    }
    // Tested before the parts are, or "C:bin" would be refused for its colon instead.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha((unsigned char)path[0])) {
        *why = "carries a drive";
        return false;
    }
    std::string part;
    std::size_t end = path.size();
    if (allow_empty && is_separator(path.back()))
        end--;  // "bin/" names the folder bin
    // The extra step at i == end closes the last part, which no separator follows: "a/b" stores a
    // at 1 and b at 3. After a refusal `parts` may still hold the parts accepted before it.
    for (std::size_t i = 0; i <= end; i++) {
        if (i == end || is_separator(path[i])) {
            if (part.empty()) {
                *why = "holds an empty folder name";
                return false;
            }
            if (!check_name_part(part, why))
                return false;
            parts->push_back(part);
            part.clear();
        } else {
            part += path[i];
        }
    }
    return true;
}

std::string join_backslash(const std::vector<std::string> &parts)
{
    std::string out;
    for (const std::string &p : parts) {
        if (!out.empty())
            out += '\\';
        out += p;
    }
    return out;
}

}  // namespace quorvel
