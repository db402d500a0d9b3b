// The command line: one table of subcommands, each with its one-line help, its options
// and its action. main() only supplies the context.
#ifndef QUORVEL_TOOL_COMMANDS_H
#define QUORVEL_TOOL_COMMANDS_H

#include <cstdint>
#include <ostream>
#include <vector>

namespace quorvel {

// What a run of the tool works with; there are no globals.
struct Context {
    std::ostream &out;
    std::ostream &err;
    bool err_is_terminal = false;                   // progress bar only on a terminal
    std::vector<std::uint8_t> embedded_stub;        // build/win/setup.exe as built with the tool
};

// Exit codes: 0 success, 1 a failure with its reason (bad project, damaged package),
// 2 a usage error.
int run_command_line(int argc, const char *const *argv, Context &ctx);

}  // namespace quorvel

#endif
