// quorvel log: the uninstall log behind an installed Uninstall.exe, read with the
// uninstaller's own reader.
#ifndef QUORVEL_TOOL_LOG_VIEW_H
#define QUORVEL_TOOL_LOG_VIEW_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

// Prints what the uninstaller will remove, in its order; false with the reason for a
// file that holds no log or a damaged one.
bool print_uninstall_log(const std::vector<std::uint8_t> &file, int code_page, bool json, std::ostream &out,
                         std::string *why);

}  // namespace quorvel

#endif
