// What a file handed to a reading command is, told from its shape before its content is
// trusted: setup.exe and an installed Uninstall.exe are both .exe files from this tool, and
// the two are easily mixed up. Both are a PE program with data behind its sections: setup
// carries its package behind STUB_SIZE bytes, the uninstaller its log behind
// UNINSTALLER_SIZE bytes.
#ifndef QUORVEL_TOOL_FILE_KIND_H
#define QUORVEL_TOOL_FILE_KIND_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// Where the sections of a PE program end in its file (the highest PointerToRawData +
// SizeOfRawData); 0 for a file that is no PE program. What follows is appended data.
std::size_t pe_sections_end(const std::vector<std::uint8_t> &file);

// Why `file` is not an installed Quorvel Uninstall.exe, "" when it is one: a PE program
// that ends within the first UNINSTALLER_SIZE bytes, followed by a log whose framing
// parses exactly to the end of the file and whose texts are texts of `code_page`.
std::string why_not_installed_uninstaller(const std::vector<std::uint8_t> &file, int code_page);

// For a file that does not decode as a setup program: what it is instead, when its shape
// tells ("is an installed Quorvel Uninstall.exe, not a setup program; ..."); "" when it
// has the shape of a setup program, whose damage is then the reason to give.
std::string why_not_setup_program(const std::vector<std::uint8_t> &file, int code_page);

}  // namespace quorvel

#endif
