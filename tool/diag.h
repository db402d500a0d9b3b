// Problems found while reading a project or a package: collected as values, printed by
// the command at the top. Nothing below main() prints or exits.
#ifndef QUORVEL_TOOL_DIAG_H
#define QUORVEL_TOOL_DIAG_H

#include <string>
#include <vector>

namespace quorvel {

struct Diag {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;

    void error(std::string message) { errors.push_back(std::move(message)); }
    void warn(std::string message) { warnings.push_back(std::move(message)); }
    bool ok() const { return errors.empty(); }
};

}  // namespace quorvel

#endif
