// quorvel extract: the packaged files of a setup program, written under a folder.
#ifndef QUORVEL_TOOL_EXTRACT_H
#define QUORVEL_TOOL_EXTRACT_H

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

// Turns a file record's path (code page, backslashes) into a path below the target
// folder; false with the reason for a path that would leave it (absolute, a drive, "..",
// an empty part), that setup could never create (over FILE_PATH_MAX bytes) or that cannot
// be a file name here.
bool safe_relative_path(const std::string &record_path, int code_page, std::filesystem::path *out,
                        std::string *why);

// Checks every path first, then writes every file; lists the written files on `out`.
// Refuses to write through a symbolic link inside `dir`. When a file cannot be written,
// removes the files and folders it made (and `dir`, if it made that) and lists nothing.
bool extract_package(const std::vector<std::uint8_t> &file, const std::filesystem::path &dir, int code_page,
                     std::ostream &out, std::string *why);

}  // namespace quorvel

#endif
