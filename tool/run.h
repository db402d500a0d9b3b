// quorvel run: a setup program installed and uninstalled in a throwaway Wine prefix, with
// the report of what it did. The work is the shell harness in tool/run (shipped beside the
// tool as run/); this side checks the command line and what the harness needs, then starts
// it.
#ifndef QUORVEL_TOOL_RUN_H
#define QUORVEL_TOOL_RUN_H

#include <string>

namespace CLI {
class App;
}

namespace quorvel {

struct Context;

struct RunOptions {
    std::string setup;        // the setup program
    std::string windows;      // a version name of --windows, "" for Wine's default
    std::string dir;          // a destination to type into the path box
    std::string screenshots;  // a folder for the page screenshots
    bool show = false;        // the wizard on the user's display, for the user to click
    bool keep = false;
    bool no_uninstall = false;
    bool json = false;
};

void add_run_options(CLI::App *cmd, RunOptions &o);

// Exit code: 0 installed and removed again, 1 a failure with its reason, 2 a usage error.
int run_setup(const RunOptions &o, Context &ctx);

// Wine's name for a --windows value (98 -> win98), or "" for an unknown one.
std::string wine_version_name(const std::string &windows);

}  // namespace quorvel

#endif
