// What setup's fixed buffers and a 32-bit address space allow, and the checks of a
// project against them. setup's own checks come late for the author (at the user's
// Destination page, where a directory too long for the package keeps Next disabled, and
// in the registry calls, whose results it does not look at), so the tool refuses here,
// where the author can still act.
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

// What the registry itself holds (Microsoft's "Registry Element Size Limits"). setup looks
// at no registry result, so a key or value beyond these is lost without a word; each
// applies when the project runs on the systems named. A character is a byte of the code
// page on 95, 98 and Me, whose registry is ANSI, and a UTF-16 unit on the NT family.
//
// Every Windows: a key name (one level of the key's path) at most 255 characters. The
// table's note that the name includes the key's whole path is not what the registry
// enforces: it refuses a longer level (Vista takes 256 characters, not 257), not a longer
// path, so only the levels are measured.
constexpr std::size_t kKeyNameMax = 255;
// Every Windows: one call creates at most 32 levels of a key, and setup creates each
// record's key, every missing level of it, in one call.
constexpr std::size_t kKeyLevelsMax = 32;
// Windows 95, 98, Me: a value name at most 255 characters.
constexpr std::size_t kValueNameMax9x = 255;
// Windows 2000: a value name at most 260 ANSI characters, counted here with its NUL as a
// MAX_PATH buffer; NT 3.51 and 4.0, older still, are held to the same.
constexpr std::size_t kValueNameMaxAnsiNt = 259;
// Windows XP and later: a value name at most 16,383 characters.
constexpr std::size_t kValueNameMax = 16383;
// Windows 95, 98, Me: value data at most 16,300 bytes (a string's NUL included).
constexpr std::size_t kValueDataMax9x = 16300;
// The NT family, registry files in the standard format (the only one of NT 4.0 and 2000,
// still read by later versions): value data at most 1 MB; string data is stored as UTF-16.
constexpr std::size_t kValueDataMaxNt = 1u << 20;
// Windows 95: the values of one key together about 60 KB, value names, value data and some
// fixed overhead (Microsoft KB122867; the limits table says 64K; gone in Windows 98). Counted
// here as names and data with their NULs and kValueOverhead95 bytes for each value.
constexpr std::size_t kKeyValuesMax95 = 60000;
constexpr std::size_t kValueOverhead95 = 16;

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
