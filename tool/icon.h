// The product's icon on setup.exe: an .ico, .png or .bmp of the product's is drawn into
// the images of the stub's own icon resource, each at the size and in the format it has
// (16 colours with a palette chosen for that image, and the transparency mask), so the
// file keeps every byte offset and STUB_SIZE.
#ifndef QUORVEL_TOOL_ICON_H
#define QUORVEL_TOOL_ICON_H

#include <cstdint>
#include <string>
#include <vector>

#include "tool/icon_source.h"

namespace quorvel {

// One icon image in the 16-colour form: BITMAPINFOHEADER `header` (kept as it is), a
// palette of as many entries as the header names (biClrUsed, or 16) chosen for the image,
// the 4-bit pixels and the 1-bit mask (alpha below 128 is transparent). Dithered when that brings the image closer to the source as the
// eye sees it (compared after a 3x3 blur).
std::vector<std::uint8_t> encode_icon_image(const std::uint8_t (&header)[40], const Rgba &image);

// Draws `images` into every icon image of `program` (a setup stub). False with a reason
// when the program's icon is not in the 16-colour form this expects.
bool put_product_icon(std::vector<std::uint8_t> *program, const std::vector<Rgba> &images, std::string *why);

// The program's icon (its first icon group) as an .ico file.
bool icon_file(const std::vector<std::uint8_t> &program, std::vector<std::uint8_t> *ico, std::string *why);

// The program's icon images, concatenated: what two programs compare to tell whether they
// wear the same icon.
bool icon_images(const std::vector<std::uint8_t> &program, std::vector<std::uint8_t> *bytes, std::string *why);

}  // namespace quorvel

#endif
