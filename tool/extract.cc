/*
 * Writes the files of a setup package below a target folder. extract_package decodes and checks
 * the package in memory and passes each record path through safe_relative_path before it touches
 * the disk, so a refused path leaves nothing behind. Then make_parents and write_one create
 * folders and files one at a time, while Made records new paths for removal in reverse order after
 * a failure. The names of the files are printed once the last one has been written.
 */
#include "tool/extract.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "setup/install/script.h"
#include "common/header.h"
#include "common/package.h"
#include "tool/container.h"
#include "tool/files.h"
#include "tool/text.h"
#include "tool/win_path.h"

namespace fs = std::filesystem;

namespace quorvel {

bool safe_relative_path(const std::string &record_path, int code_page, fs::path *out, std::string *why)
{
    // The parts are cut at the backslash bytes, as setup cuts them.
    std::vector<std::string> parts;
    std::string part;
    // Runs one step past the last byte so that the final part is stored too. An empty path gives
    // one empty part and "a\" gives "a" and an empty one; both are refused below.
    for (std::size_t i = 0; i <= record_path.size(); i++) {
        if (i == record_path.size() || record_path[i] == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += record_path[i];
        }
    }
    // Shortened once escaped: a path of control bytes is four times as long in a message.
    std::string shown = shortened(quoted(from_code_page(record_path, code_page)));
    // Counted in bytes of the package's code page, before conversion, because FILE_PATH_MAX is a
    // limit on the stored bytes.
    if (record_path.size() > FILE_PATH_MAX) {
        *why = "the packaged path " + shown + " is " + std::to_string(record_path.size()) +
               " bytes long, more than the " + std::to_string(FILE_PATH_MAX) +
               " setup could ever create; nothing was written";
        return false;
    }
    if (record_path.size() >= 2 && record_path[1] == ':') {
        *why = "the packaged path " + shown + " carries a drive; it would leave the target folder, nothing was written";
        return false;
    }
    fs::path rel;
    for (const std::string &p : parts) {
        if (p.empty() || p == "." || p == "..") {
            *why = "the packaged path " + shown + (p.empty() ? " is absolute or has an empty part" : " holds \"" + p + "\"") +
                   "; it would leave the target folder, nothing was written";
            return false;
        }
        std::string name = from_code_page(p, code_page);
        // A slash is an ordinary byte to the cutting above but a separator here. The single part
        // "../x" differs from ".." and would pass the test before this one, and a name starting
        // with a slash would replace rel altogether in the join below.
        if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
            *why = "the packaged path " + shown + " holds a name that cannot be a file name here; nothing was written";
            return false;
        }
        rel /= name;
    }
    *out = rel;
    return true;
}

namespace {

// What an extraction has made so far, newest last, so that a refusal half-way (a file
// that cannot be written, a packaged name that is a folder of another) takes it all back.
struct Made {
    std::vector<fs::path> paths;
    void undo()
    {
        std::error_code ec;
        // Newest first, so that the contents of a folder go before the folder itself. Errors are
        // ignored: a folder that holds something else is not empty and stays.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            fs::remove(*it, ec);
        paths.clear();
    }
};

// Creates the folders of `rel` below `dir` one by one, refusing any that is a link, so
// that nothing is written outside `dir` even when the folder holds links already.
bool make_parents(const fs::path &dir, const fs::path &rel, Made *made, std::string *why)
{
    fs::path at = dir;
    fs::path parent = rel.parent_path();
    // For a/b/c.txt this visits dir/a and then dir/a/b; dir itself is not examined.
    for (const fs::path &part : parent) {
        at /= part;
        struct stat st;
        // lstat does not follow links, so a link to a folder shows up as a link and fails the
        // S_ISDIR test. Any lstat error leads on to mkdir, whose own error is then reported.
        if (lstat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                *why = at.string() + " exists and is no folder (or is a link); remove it or extract elsewhere";
                return false;
            }
            continue;
        }
        if (mkdir(at.c_str(), 0777) != 0) {
            *why = at.string() + ": cannot create the folder (" + std::strerror(errno) + ")";
            return false;
        }
        made->paths.push_back(at);
    }
    return true;
}

bool write_one(const fs::path &path, const std::uint8_t *data, std::size_t size, std::string *why)
{
    // O_NOFOLLOW refuses a link in the last part of the path only; the folders before it are
    // covered by make_parents, which has to run first. An existing file is emptied and rewritten
    // in place.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *why = path.string() + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    if (!write_all(fd, data, size)) {
        *why = path.string() + ": cannot be written (" + std::strerror(errno) + ")";
        // Comes after the message is built, because close may change errno.
        close(fd);
        return false;
    }
    // Some write errors are reported only at close, so its result decides too.
    if (close(fd) != 0) {
        *why = path.string() + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

}  // namespace

bool extract_package(const std::vector<std::uint8_t> &file, const fs::path &dir, int code_page, std::ostream &out,
                     std::string *why)
{
    Decoded d;
    // After both checks the header is known to be readable and the script well formed, so the
    // result of header_locate below needs no test and the loop over the records ends at the last
    // one.
    if (!decode_package(file, &d, why) || !check_image(d.image, why))
        return false;
    HeaderView h;
    header_locate(d.image.data(), (unsigned)d.image.size(), &h);
    ScriptCursor c;
    script_begin(&c, h.script, d.image.data() + d.image.size());
    struct Item {
        fs::path rel;
        const std::uint8_t *data;
        std::size_t size;
    };
    std::vector<Item> items;
    FileRecord f;
    bool last = false;
    while (!last && script_read_file(&c, &f, &last)) {
        Item it;
        if (!safe_relative_path(f.path, code_page, &it.rel, why))
            return false;
        // Points into d.image rather than copying, so d must stay alive and unchanged until the
        // last file is written.
        it.data = f.content;
        it.size = f.size;
        items.push_back(it);
    }
    Made made;
    std::error_code ec;
    // Records the missing folders from dir upwards, each put in front, before they are created. If
    // only /tmp exists, /tmp/x/y gives /tmp/x and then /tmp/x/y, the order that undo needs to
    // remove the inner one first.
    for (fs::path up = fs::absolute(dir, ec); !up.empty() && !fs::exists(up, ec); up = up.parent_path())
        made.paths.insert(made.paths.begin(), up);
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir)) {
        *why = dir.string() + ": cannot create the folder" + (ec ? " (" + ec.message() + ")" : std::string());
        made.undo();
        return false;
    }
    std::vector<std::string> written;
    for (const Item &it : items) {
        fs::path path = dir / it.rel;
        // Looked up before the write, which would make the answer true. symlink_status counts a
        // dangling link as existing, and a path that was there before is not recorded for removal.
        bool existed = fs::exists(fs::symlink_status(path, ec));
        if (!make_parents(dir, it.rel, &made, why) || !write_one(path, it.data, it.size, why)) {
            made.undo();
            return false;
        }
        if (!existed)
            made.paths.push_back(path);
        written.push_back(path.string());
    }
    for (const std::string &w : written)
        out << w << "\n";
    return true;
}

}  // namespace quorvel
