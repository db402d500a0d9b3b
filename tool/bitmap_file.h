// [splash] and [banner]: a BMP file that setup shows as it is, and the setting byte of its
// block (the splash's seconds, the banner's alignment).
#ifndef QUORVEL_TOOL_BITMAP_FILE_H
#define QUORVEL_TOOL_BITMAP_FILE_H

#include <filesystem>

#include "tool/project_data.h"
#include "tool/toml_access.h"

namespace quorvel {

// Reads the table `name` ("splash" or "banner") of `root`, if present, into `bmp`; the file
// is relative to `base` and must be a BMP that setup's own reader accepts. A banner larger
// than its area only draws a warning. The file named goes to `inputs`.
void read_bitmap(TomlAccess &toml, const std::filesystem::path &base, const toml::table &root, const char *name,
                 BitmapFile *bmp, std::vector<ProjectInput> *inputs);

}  // namespace quorvel

#endif
