// The checks that the uninstall log holds together across its two programs.
#ifndef QUORVEL_FUZZ_LOG_CHECK_H
#define QUORVEL_FUZZ_LOG_CHECK_H

#include <cstddef>
#include <cstdint>

namespace fuzz {

// For a log that the uninstaller's reader accepted (log_parse on log[0..size)): writes
// what it read again with setup's writer and aborts unless that gives the log's bytes up
// to the end of its registry list. Returns the length of that part.
std::size_t check_log_rewrites_alike(const std::uint8_t *log, std::size_t size);

// Aborts with a message; for checks beyond the sanitizers.
[[noreturn]] void fail(const char *what);

}  // namespace fuzz

#endif
