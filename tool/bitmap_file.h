// [splash] and [banner]: a BMP file that setup shows as it is, and the setting byte of its
// block (the splash's seconds, the banner's alignment).
#ifndef QUORVEL_TOOL_BITMAP_FILE_H
#define QUORVEL_TOOL_BITMAP_FILE_H

#include <filesystem>

#include "tool/project_data.h"
#include "tool/toml_access.h"

namespace quorvel {

// The smallest screen that setup may meet, on one of the systems it runs on.
struct Screen {
    unsigned width = 0, height = 0;  // 0: no check
    const char *system = "";         // "Windows 95"
};

// The smallest screen of the systems that a package runs on (all of them, or those whose
// flags are set): 640 x 480 for Windows 95, 98, Me, NT 3.51, NT 4.0 and 2000, which run on
// a VGA screen; 800 x 600 for XP and later, which need Super VGA at least.
Screen smallest_screen(std::uint8_t all_systems, const std::uint8_t *system_flags);

// Reads the table `name` ("splash" or "banner") of `root`, if present, into `bmp`; the file
// is relative to `base` and must be a BMP that setup's own reader accepts. A banner larger
// than its area, or a splash larger than `screen`, only draws a warning. The file named
// goes to `inputs`.
void read_bitmap(TomlAccess &toml, const std::filesystem::path &base, const toml::table &root, const char *name,
                 BitmapFile *bmp, std::vector<ProjectInput> *inputs, Screen screen = Screen());

}  // namespace quorvel

#endif
