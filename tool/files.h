// Whole-file reads and all-or-nothing writes.
#ifndef QUORVEL_TOOL_FILES_H
#define QUORVEL_TOOL_FILES_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvel {

bool read_file(const std::filesystem::path &path, std::vector<std::uint8_t> *out, std::string *why);

// Writes all of data to the open descriptor fd, retrying short writes and interruptions;
// false with errno set when the system refuses.
bool write_all(int fd, const std::uint8_t *data, std::size_t size);

// Writes into a temporary file beside `path` and renames it over `path` at the end, so
// that `path` is either the old file or the complete new one, never a part. With
// `to_disk` the file's bytes reach the disk before the rename (fsync), so that a crash
// right after leaves no empty file behind either: what a built installer gets. The bare
// stream commands write without it, as compressors do (the fsync took 1.5 to 2 ms of an
// 8 KB input's 11, and stalled for 145 ms once).
bool write_file_atomic(const std::filesystem::path &path, const std::uint8_t *data, std::size_t size,
                       bool executable, std::string *why, bool to_disk = true);

}  // namespace quorvel

#endif
