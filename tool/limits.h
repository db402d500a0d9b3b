// What setup's fixed buffers and a 32-bit address space allow, and the checks of a
// project against them. setup refuses nothing itself (a path that does not fit is
// skipped there), so the tool refuses it here, where the author can still act.
#ifndef QUORVEL_TOOL_LIMITS_H
#define QUORVEL_TOOL_LIMITS_H

#include <cstddef>
#include <cstdint>

#include "tool/diag.h"
#include "tool/project_data.h"

namespace quorvel {

// Stand-in length of the folder behind a {Token} of the default install directory
// ("C:\Program Files (x86)" is 22, "C:\Documents and Settings\<user>\My Documents" about
// 60): the real one is known only on the user's machine.
constexpr std::size_t kTokenFolderAllowance = 100;
// Stand-in length of the user's shell folders that hold shortcuts (a Windows 7 Programs
// folder with a 20-character user name is 83 bytes).
constexpr std::size_t kShellFolderAllowance = 100;
// A 32-bit setup holds the package read buffer and the package image at once, each in
// one block of its 2 GiB address space, beside the system's DLLs: both together are kept
// to 1 GiB, which still finds room on a fragmented XP address space.
constexpr std::uint64_t kMaxImageSize = 1ull << 30;
constexpr std::uint64_t kMaxImageAndPackage = 1ull << 30;

// The upper bound of the uninstall log that an installation of `p` writes, for an
// install directory of the longest length the wizard allows.
std::uint64_t log_bound(const Project &p);

// The longest installed path (bytes, code page).
std::size_t longest_installed_path(const Project &p);

// Every bound check that needs the whole project: paths, registry substitutions, the
// uninstall log, the image size.
void check_limits(const Project &p, Diag &diag);

// The image and the compressed package that setup holds at once must stay within
// kMaxImageAndPackage; checked once the package is compressed.
void check_package_size(const std::string &project_file, std::uint64_t image, std::uint64_t package, Diag &diag);

}  // namespace quorvel

#endif
