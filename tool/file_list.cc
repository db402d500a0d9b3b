/*
 * Turns the [[files]] tables of a project into a checked list of files with their installed paths.
 * For an entry, the destination is checked, the source is found on disk as a file, a folder or a
 * pattern, the finds are sorted, and each is tested against those already accepted before it joins
 * the list. Accepted paths are kept case-folded in an index and a set of folders; the lookup of
 * installed paths uses the index, so reading must come first. A refused entry is reported and the
 * next is still read, with a flag noting that files may be missing.
 */
#include "tool/file_list.h"

#include <glob.h>

#include <algorithm>

#include "tool/text.h"
#include "tool/win_path.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

// Installed path parts and the source file, for each file an entry finds.
using Found = std::vector<std::pair<std::vector<std::string>, fs::path>>;

// A source with a wildcard is a pattern.
bool has_wildcard(const std::string &s) { return s.find_first_of("*?[") != std::string::npos; }

// Keeps special characters in a folder's real name from acting as a pattern: "a[1]" becomes
// "a\[1]". The closing bracket needs no backslash once the opening one has it.
std::string glob_escape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        if (c == '*' || c == '?' || c == '[' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Relative paths of every file below `dir`, as parts, with `prefix` in front. Symbolic
// links to folders are not followed (no loops, nothing from outside the tree).
bool walk_folder(const fs::path &dir, const std::vector<std::string> &prefix, Found *out, std::string *why)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
    // An error from the constructor or from increment ends the loop and is reported after it, so a
    // tree read only in part is not taken for a complete one.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry &entry = *it;
        std::error_code sec;
        fs::file_status st = entry.status(sec);
        // status() follows links and is_symlink() does not; together they pick out a link to a
        // folder. It is left out without a message.
        if (entry.is_symlink(sec) && fs::is_directory(st)) {
            it.disable_recursion_pending();
            continue;
        }
        // The iterator goes down into real folders by itself. Only files are recorded, so an empty
        // folder leaves nothing.
        if (fs::is_directory(st))
            continue;
        if (!fs::is_regular_file(st)) {
            *why = entry.path().string() + " is neither a file nor a folder (a broken link or a device); remove it";
            return false;
        }
        // For the folder tree, the prefix {"t"} and the file tree/a/y the parts become {"t", "a",
        // "y"}.
        std::vector<std::string> parts = prefix;
        for (const fs::path &part : entry.path().lexically_relative(dir))
            parts.push_back(part.string());
        out->emplace_back(std::move(parts), entry.path());
    }
    if (ec) {
        *why = dir.string() + " cannot be read (" + ec.message() + ")";
        return false;
    }
    return true;
}

// The files that the pattern `source` matches below `base`; a matched folder gives every
// file in it. The leading parts without a wildcard are the base that matches are placed by.
bool find_matches(const fs::path &base, const std::string &label, const std::string &source,
                  const std::vector<std::string> &to_parts, Found *found, std::string *why)
{
    fs::path fixed, rest;
    bool wild = false;
    for (const fs::path &part : fs::path(source)) {
        if (wild || has_wildcard(part.string())) {
            wild = true;
            rest /= part;
        } else {
            fixed /= part;
        }
    }
    fs::path base_dir = base / fixed;
    // Without this the pattern would start with "/" and search the root folder.
    if (base_dir.empty())
        base_dir = ".";
    std::string full = glob_escape(base_dir.string()) + "/" + rest.string();
    glob_t g{};
    int r = glob(full.c_str(), GLOB_ERR, nullptr, &g);
    std::vector<std::string> matches(g.gl_pathv, g.gl_pathv + g.gl_pathc);
    globfree(&g);
    if (r == GLOB_NOMATCH || matches.empty()) {
        *why = "\"" + source + "\" matches no file; check the pattern (it is relative to the folder of " + label + ")";
        return false;
    }
    if (r != 0) {
        *why = "\"" + source + "\" cannot be searched (a folder on the way cannot be read)";
        return false;
    }
    for (const std::string &m : matches) {
        fs::path mp(m);
        std::vector<std::string> parts = to_parts;
        for (const fs::path &part : mp.lexically_relative(base_dir))
            parts.push_back(part.string());
        if (fs::is_directory(mp)) {
            // The folder's own name is already in `parts`, so a matched folder keeps it, unlike a
            // folder named directly as the source.
            if (!walk_folder(mp, parts, found, why))
                return false;
        } else if (fs::is_regular_file(mp)) {
            found->emplace_back(parts, mp);
        } else {
            *why = m + " is neither a file nor a folder (a broken link or a device); remove it";
            return false;
        }
    }
    return true;
}

// The file `source` below `base`, or every file in the folder `source`.
bool find_source(const fs::path &base, const std::string &label, const std::string &source,
                 const std::vector<std::string> &to_parts, Found *found, std::string *why)
{
    // An absolute source replaces `base` here, as the / operator of a path does.
    fs::path path = base / source;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) {
        *why = path.string() + " does not exist; check the path (it is relative to the folder of " + label + ")";
        return false;
    }
    if (fs::is_directory(st)) {
        // The folder's own name is not added: "tree" with `to` "t" gives "t\a\y".
        if (!walk_folder(path, to_parts, found, why))
            return false;
        // This test works because the caller passes `found` in empty.
        if (found->empty()) {
            *why = path.string() + " holds no file; add files or remove the entry";
            return false;
        }
    } else if (fs::is_regular_file(st)) {
        std::vector<std::string> parts = to_parts;
        parts.push_back(path.filename().string());
        found->emplace_back(parts, path);
    } else {
        *why = path.string() + " is neither a file nor a folder; give a file or a folder";
        return false;
    }
    return true;
}

}  // namespace

void FileList::read(const toml::table &root)
{
    const toml::node *n = root.get("files");
    if (!n || (n->is_array() && n->as_array()->empty())) {
        incomplete_ = true;
        if (!toml_.suggested("files"))
            toml_.file_error("[[files]]: missing; add at least one [[files]] table with a source (setup's "
                             "install script always starts with a file)");
        return;
    }
    if (!n->is_array_of_tables()) {
        incomplete_ = true;
        toml_.error(n, "files", "must be an array of tables; write each entry as [[files]]");
        return;
    }
    std::size_t i = 0;
    for (const toml::node &e : *n->as_array()) {
        // read_entry returns nothing, so a rise in the error count is how a refused entry is
        // noticed.
        std::size_t errors = toml_.error_count();
        read_entry(*e.as_table(), "files[" + std::to_string(++i) + "].");
        if (toml_.error_count() != errors)
            incomplete_ = true;
    }
}

void FileList::read_entry(const toml::table &t, const std::string &prefix)
{
    toml_.check_keys(t, prefix, {"source", "to"});
    std::string source, to;
    const toml::node *sn = nullptr, *tn = nullptr;
    if (!toml_.get_string(t, prefix, "source", &source, &sn)) {
        if (!sn)
            toml_.missing(&t, prefix + "source", "give a file, a folder or a pattern, such as source = \"bin/*.exe\"");
        return;
    }
    // `to` may be absent; it then stays empty and the files go straight into the install
    // directory.
    toml_.get_string(t, prefix, "to", &to, &tn);
    std::vector<std::string> to_parts;
    std::string why;
    if (!split_relative_path(to, true, &to_parts, &why)) {
        toml_.error(tn, prefix + "to",
                    "\"" + to + "\" " + why +
                        "; give a folder relative to the install directory, "
                        "such as \"bin\", or leave it out");
        return;
    }
    // The bytes themselves are not used. Converting here reports a bad folder once at `to` rather
    // than again for each file below it.
    std::string to_bytes;
    if (!text_.path_bytes(tn, prefix + "to", to_parts, &to_bytes))
        return;
    Found found;
    const std::string key = prefix + "source";
    // Joined to the base, an empty source would name the project's own folder and package
    // everything in it.
    if (source.empty()) {
        toml_.error(sn, key, "is empty; give a file, a folder or a pattern");
        return;
    }
    bool ok = has_wildcard(source) ? find_matches(base_, toml_.label(), source, to_parts, &found, &why)
                                   : find_source(base_, toml_.label(), source, to_parts, &found, &why);
    if (!ok) {
        toml_.error(sn, key, why);
        return;
    }
    // The order in which a folder is listed is not fixed. Sorting compares the parts one by one,
    // byte for byte, and so makes the order of the list repeatable.
    std::sort(found.begin(), found.end());
    for (const auto &f : found)
        add(sn, key, f.second, f.first);
}

void FileList::add(const toml::node *n, const std::string &key, const fs::path &source,
                   const std::vector<std::string> &parts)
{
    std::string why;
    for (std::size_t i = 0; i < parts.size(); i++)
        if (!check_name_part(parts[i], &why)) {
            toml_.error(n, key,
                        source.string() + ": its installed path \"" + join_backslash(parts) + "\" " + why +
                            "; rename the file or folder");
            return;
        }
    PackagedFile f;
    f.source = source;
    f.path_utf8 = join_backslash(parts);
    f.where = toml_.at(n, key);
    if (!text_.path_bytes(n, key, parts, &f.path, source.string() + ": its installed path \"" + f.path_utf8 + "\""))
        return;
    std::error_code ec;
    f.size = fs::file_size(source, ec);
    if (ec) {
        toml_.error(n, key, source.string() + " cannot be read (" + ec.message() + ")");
        return;
    }
    // Both `index_` and `folders_` are keyed by this folded form, so "A.TXT" and "a.txt" count as
    // one path.
    std::string folded = fold_case(f.path);
    // Compares the whole path, so "bin\Uninstall.exe" passes.
    if (folded == fold_case("Uninstall.exe")) {
        toml_.error(n, key,
                    source.string() +
                        " would be installed as \"Uninstall.exe\", the name of the uninstaller "
                        "that setup writes there; install it into a sub-folder or rename it");
        return;
    }
    // A folder of that name would keep setup from writing the uninstaller.
    if (parts.size() > 1 && fold_case(parts[0]) == fold_case("Uninstall.exe")) {
        toml_.error(n, key,
                    source.string() + " would be installed as \"" + f.path_utf8 + "\", inside a folder named \"" +
                        parts[0] +
                        "\", the name of the uninstaller that setup writes there; give it another "
                        "destination");
        return;
    }
    auto dup = index_.find(folded);
    if (dup != index_.end()) {
        toml_.error(n, key,
                    source.string() + " would be installed as \"" + f.path_utf8 + "\", like " +
                        files_[dup->second].source.string() + "; give one of them another destination");
        return;
    }
    // Catches a file that comes after others inside a folder of its name; the loop below catches
    // the opposite order.
    if (folders_.count(folded)) {
        toml_.error(n, key,
                    source.string() + " would be installed as \"" + f.path_utf8 +
                        "\", which other files use as a folder; give it another destination");
        return;
    }
    // Visits each folder above the file: "i\big\icon.ico" gives "i", then "i\big".
    for (std::size_t cut = folded.find('\\'); cut != std::string::npos; cut = folded.find('\\', cut + 1)) {
        std::string folder = folded.substr(0, cut);
        auto clash = index_.find(folder);
        if (clash != index_.end()) {
            toml_.error(n, key,
                        source.string() + " would be installed as \"" + f.path_utf8 + "\", inside \"" +
                            f.path_utf8.substr(0, cut) + "\", which is the file " +
                            files_[clash->second].source.string() + "; give one of them another destination");
            return;
        }
        // A later return in this loop leaves no stray folder: when a parent turns out to be a
        // file, that file's own parents were entered when it was added.
        folders_.insert(folder);
    }
    // Taken before push_back, so the size is the position the new file gets. Positions stay right
    // only while `files_` is not reordered or shortened.
    index_[folded] = files_.size();
    files_.push_back(std::move(f));
}

bool FileList::find_installed(const toml::node *n, const std::string &key, const std::string &path, std::string *out)
{
    std::vector<std::string> parts;
    std::string why;
    if (!split_relative_path(path, false, &parts, &why)) {
        toml_.error(
            n, key,
            "\"" + path + "\" " + why + "; give the installed path of a packaged file, such as \"bin/tool.exe\"");
        return false;
    }
    // The index is keyed by code page bytes, so the path is converted first; one that cannot be
    // converted counts as not found.
    std::optional<std::string> bytes = to_code_page(join_backslash(parts), text_.code_page());
    auto it = bytes ? index_.find(fold_case(*bytes)) : index_.end();
    if (it == index_.end() && incomplete_)
        return false;  // most likely one of the files refused above: its message says why
    if (it == index_.end()) {
        std::string example = files_.empty() ? std::string() : ", such as \"" + files_.front().path_utf8 + "\"";
        toml_.error(
            n, key,
            "\"" + path + "\" names no packaged file; give the installed path of one of the [[files]]" + example);
        return false;
    }
    *out = files_[it->second].path;  // the file record's own spelling
    return true;
}

}  // namespace quorvel
