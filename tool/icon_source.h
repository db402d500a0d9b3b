// The product's icon as given: an .ico, .png or .bmp file read into RGBA images, and the
// image for each size that setup's icon has.
#ifndef QUORVEL_TOOL_ICON_SOURCE_H
#define QUORVEL_TOOL_ICON_SOURCE_H

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// An image as RGBA bytes, top row first.
struct Rgba {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// The images of an .ico file (each of its entries, PNG or bitmap), or the one image of a
// .png or .bmp file, which must be square. False with a reason for anything else.
bool read_icon_source(const std::vector<std::uint8_t> &bytes, std::vector<Rgba> *images, std::string *why);

// The image drawn at size x size pixels: an image of that size when there is one, else the
// smallest larger one scaled down (or the largest, scaled up).
Rgba icon_at_size(const std::vector<Rgba> &images, int size);

}  // namespace quorvel

#endif
