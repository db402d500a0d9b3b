// What the black-box tests share: the built tool, run as a user runs it, and the inputs
// they hand it (the demo product, an installed Uninstall.exe with its log).
#ifndef QUORVEL_TOOL_BLACKBOX_SUPPORT_H
#define QUORVEL_TOOL_BLACKBOX_SUPPORT_H

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/uninstall_log.h"
#include "tool/json.h"
#include "tool/test_support.h"

namespace quorvel {
namespace test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline const std::string kTool = QV_TOOL_EXE;

// A path quoted for the shell.
inline std::string q(const fs::path &p) { return "'" + p.string() + "'"; }

// Builds the demo product into `out` (failing the test when that fails); the summary.
std::string build_demo(const fs::path &out, const std::string &extra = "");

// A --json output as a document, checking on the way that it is laid out as the tool
// writes every document (so a test of the values also holds the layout); a null document
// when it does not parse.
ordered_json parse_document(const std::string &out);

// Whether `list` holds an object with at least the members of `want`.
bool has_element(const ordered_json &list, const ordered_json &want);

// build/win/Uninstall.exe with a log behind it, as setup writes it into the install directory.
// `more_registry` adds records behind the three of the registry list.
void make_installed_uninstaller(Bytes *file, const std::function<void(LogWriter &)> &more_registry = nullptr);

}  // namespace test
}  // namespace quorvel

#endif
