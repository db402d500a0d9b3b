// quorvel new: a starter project that builds as it stands: a commented project file with
// the common keys, a licence placeholder, a payload folder with a readme, and a splash and
// banner drawn here with the product's name.
#ifndef QUORVEL_TOOL_STARTER_H
#define QUORVEL_TOOL_STARTER_H

#include <filesystem>
#include <string>
#include <vector>

namespace quorvel {

// The starter's project file for a product `name` (already checked by write_starter).
std::string starter_project(const std::string &name);

// A 24-bit BMP of width x height: a blue ramp with `text` in white, `scale` pixels a
// font pixel, starting at (x, y).
std::vector<std::uint8_t> starter_bitmap(int width, int height, const std::string &text, int x, int y, int scale);

// Writes the starter into `dir`, which must not exist or be an empty folder; `name`
// defaults to the folder's name. False with a reason, and nothing written, when the
// folder holds something or the name cannot name a product, a folder and a registry key.
// `written` receives the files, in the order written.
bool write_starter(const std::filesystem::path &dir, std::string name, std::vector<std::filesystem::path> *written,
                   std::string *why);

}  // namespace quorvel

#endif
