/*
 * Reads a file whole into memory, and writes one by filling a temporary file in the same folder
 * that then takes the target's name. write_file_atomic creates the temporary file, passes the
 * bytes to write_all, sets the mode and renames last; a failure after creation removes the
 * temporary file. write_all reports through errno, which its caller turns into a message starting
 * with the path.
 */
#include "tool/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace quorvel {

bool read_file(const std::filesystem::path &path, std::vector<std::uint8_t> *out, std::string *why)
{
    std::error_code ec;
    // Asked first because opening a folder for reading can succeed on Linux. With ec nothing is
    // thrown, and a missing path falls through to the open below.
    if (std::filesystem::is_directory(path, ec)) {
        *why = path.string() + ": is a folder, not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *why = path.string() + ": cannot be opened (" + std::strerror(errno) + "); check the name";
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *why = path.string() + ": cannot be read";
        return false;
    }
    return true;
}

bool write_all(int fd, const std::uint8_t *data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so EIO stands in to give the caller a reason.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += (std::size_t)n;
    }
    return true;
}

bool write_file_atomic(const std::filesystem::path &path, const std::uint8_t *data, std::size_t size,
                       bool executable, std::string *why, bool to_disk)
{
    std::filesystem::path dir = path.parent_path();
    // In the target's own folder because rename cannot cross file systems; a bare "f" gives
    // "./.f.XXXXXX".
    std::string tmpl = (dir.empty() ? std::string(".") : dir.string()) + "/." + path.filename().string() + ".XXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) {
        *why = path.string() + ": cannot be written (" + std::strerror(errno) + "); check that the folder exists and "
               "is writable";
        return false;
    }
    if (!write_all(fd, data, size)) {
        *why = path.string() + ": cannot be written (" + std::strerror(errno) + ")";
        // Closed only after the message is built, since close and unlink may change errno.
        close(fd);
        unlink(tmpl.c_str());
        return false;
    }
    // mkstemp makes 0600; give the file the usual mode under the umask.
    mode_t mask = umask(0);
    umask(mask);
    // With umask 022 this gives 0755 or 0644.
    fchmod(fd, (executable ? 0777 : 0666) & ~mask);
    if ((to_disk && fsync(fd) != 0) || close(fd) != 0 || rename(tmpl.c_str(), path.c_str()) != 0) {
        *why = path.string() + ": cannot be written (" + std::strerror(errno) + ")";
        unlink(tmpl.c_str());
        return false;
    }
    return true;
}

}  // namespace quorvel
