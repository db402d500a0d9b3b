/*
 * Turns the bytes of an image file into RGBA images and draws one of them at a requested size.
 * read_icon_source tells the formats apart by their first bytes and sends an .ico through read_ico
 * entry by entry, while a .png or .bmp is decoded directly. The pixels of each format come from
 * decode_with_stb; a bitmap entry is first framed as a .bmp and has its mask applied afterwards.
 * Reasons for failure start with a verb, so that a caller can put the name of the file or image in
 * front. icon_at_size works on the resulting list, which must not be empty.
 */
#include "tool/icon_source.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <stb_image.h>
#include <stb_image_resize.h>

#include "tool/dib.h"

namespace quorvel {
namespace {

using namespace dib;

// Larger sources are refused rather than decoded into hundreds of megabytes.
constexpr int kLargestSource = 8192;

bool decode_with_stb(const std::uint8_t *data, std::size_t size, Rgba *out, std::string *why)
{
    int w, h, n;
    if (size > 0x7FFFFFFF || !stbi_info_from_memory(data, (int)size, &w, &h, &n)) {
        *why = std::string("cannot be read as an image (") + stbi_failure_reason() + ")";
        return false;
    }
    // Only the header has been read so far, so an oversized image is refused before its pixels are
    // decoded.
    if (w > kLargestSource || h > kLargestSource) {
        *why = "is " + std::to_string(w) + "x" + std::to_string(h) + " pixels; an icon source may be at most " +
               std::to_string(kLargestSource) + " pixels on a side";
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds, which is what makes the copy of w * h * 4
    // bytes below right; n receives the file's own channel count and is not used. The pointer
    // frees the pixels on every return.
    std::unique_ptr<stbi_uc, void (*)(void *)> pixels(stbi_load_from_memory(data, (int)size, &w, &h, &n, 4),
                                                      stbi_image_free);
    if (!pixels) {
        *why = std::string("cannot be read as an image (") + stbi_failure_reason() + ")";
        return false;
    }
    out->width = w;
    out->height = h;
    out->pixels.assign(pixels.get(), pixels.get() + (std::size_t)w * h * 4);
    return true;
}

// An icon entry in the bitmap form: BITMAPINFOHEADER with the height of the colour
// image and the mask together, the palette, the colour rows, the mask rows. stb reads it
// once it is framed as a .bmp file with the colour image's own height; the mask is
// applied here (a 32-bit image with an alpha channel carries its own transparency).
bool decode_icon_bitmap(const std::uint8_t *data, std::size_t size, Rgba *out, std::string *why)
{
    // The length is tested first, so the header size is read only from bytes that are there. A
    // header longer than BITMAPINFOHEADER is accepted as long as it fits in the data.
    if (size < kInfoHeaderSize || le32(data) < kInfoHeaderSize || le32(data) > size) {
        *why = "holds an image that is neither PNG nor a bitmap";
        return false;
    }
    std::uint32_t header_size = le32(data);
    // The stored height counts the colour rows and the mask rows, so a 32-pixel icon says 64 and
    // is halved here.
    std::int32_t width = (std::int32_t)le32(data + 4), height = (std::int32_t)le32(data + 8) / 2;
    std::uint32_t bits = le16(data + 14), colours_used = le32(data + 32);
    if (width <= 0 || height <= 0 || width > kLargestSource || height > kLargestSource) {
        *why = "holds a bitmap image of an impossible size";
        return false;
    }
    // A count of 0 means the full palette for the depth: 4 bits give 16 entries of 4 bytes, 64 in
    // all. Above 8 bits no palette is counted.
    std::size_t palette = bits <= 8 ? 4 * (colours_used ? colours_used : 1u << bits) : 0;

    // The 14-byte .bmp file header: the letters BM, the file size, a reserved zero and the offset
    // of the pixels. With a 40-byte header and 16 colours that offset is 14 + 40 + 64 = 118.
    std::vector<std::uint8_t> bmp;
    bmp.push_back('B');
    bmp.push_back('M');
    put32(&bmp, (std::uint32_t)(14 + size));
    put32(&bmp, 0);
    put32(&bmp, (std::uint32_t)(14 + header_size + palette));
    bmp.insert(bmp.end(), data, data + size);
    std::uint8_t *info = &bmp[14];
    // Overwrites the doubled height in the copy, low byte first; two bytes are enough because the
    // height is at most 8192 here.
    info[8] = (std::uint8_t)height;
    info[9] = (std::uint8_t)(height >> 8);
    info[10] = info[11] = 0;
    if (!decode_with_stb(bmp.data(), bmp.size(), out, why))
        return false;

    bool has_alpha = false;
    if (bits == 32)
        for (std::size_t i = 3; i < out->pixels.size(); i += 4)
            has_alpha |= out->pixels[i] != 0;
    if (bits == 32 && has_alpha)
        return true;
    // The mask follows the colour rows. For 32x32 pixels at 4 bits it starts at 40 + 64 + 16 * 32
    // = 616, counted in the entry's own data and not in the framed copy.
    std::size_t mask = header_size + palette + row_bytes(width, bits) * height;
    std::size_t mask_row = row_bytes(width, 1);
    for (int y = 0; y < height; y++) {
        // The mask is stored bottom row first while out has its top row first, so y = 0 reads the
        // last mask row.
        const std::size_t row = mask + mask_row * (height - 1 - y);
        for (int x = 0; x < width; x++) {
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of the row's second byte. A
            // set bit means transparent, and pixels whose mask byte lies past the end of the data
            // become opaque.
            bool transparent = row + x / 8 < size && (data[row + x / 8] >> (7 - x % 8)) & 1;
            out->pixels[((std::size_t)y * width + x) * 4 + 3] = transparent ? 0 : 255;
        }
    }
    return true;
}

// Needs at least the 6 bytes of the .ico header, which read_icon_source has checked. On failure
// the images decoded before the bad one stay in the list.
bool read_ico(const std::vector<std::uint8_t> &b, std::vector<Rgba> *images, std::string *why)
{
    std::uint32_t count = le16(&b[4]);
    if (count == 0 || b.size() < 6 + 16 * (std::size_t)count) {
        *why = "is an .ico file whose directory is empty or cut short";
        return false;
    }
    for (std::uint32_t i = 0; i < count; i++) {
        const std::uint8_t *entry = &b[6 + 16 * i];
        std::uint32_t size = le32(entry + 8), offset = le32(entry + 12);
        // Subtracting keeps the test from wrapping in 32 bits: offset 0xFFFFFFF0 plus size 0x20
        // would come to 0x10 and seem to fit.
        if (offset > b.size() || b.size() - offset < size) {
            *why = "is an .ico file whose image " + std::to_string(i + 1) + " lies outside the file";
            return false;
        }
        const std::uint8_t *data = b.data() + offset;
        Rgba image;
        // An entry does not say which form it holds, so the PNG signature decides.
        bool png = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
        std::string reason;
        if (!(png ? decode_with_stb(data, size, &image, &reason) : decode_icon_bitmap(data, size, &image, &reason))) {
            *why = "is an .ico file whose image " + std::to_string(i + 1) + " " + reason;
            return false;
        }
        images->push_back(std::move(image));
    }
    return true;
}

}  // namespace

bool read_icon_source(const std::vector<std::uint8_t> &bytes, std::vector<Rgba> *images, std::string *why)
{
    images->clear();
    // An .ico has no signature text, only a zero word and then type 1. Its images may have unequal
    // sides; the square rule below is for a single .png or .bmp.
    if (bytes.size() >= 6 && le16(&bytes[0]) == 0 && le16(&bytes[2]) == 1)
        return read_ico(bytes, images, why);
    bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
    bool bmp = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
    if (!png && !bmp) {
        *why = "is not an .ico, .png or .bmp image";
        return false;
    }
    Rgba image;
    if (!decode_with_stb(bytes.data(), bytes.size(), &image, why))
        return false;
    if (image.width != image.height) {
        *why = "is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " pixels; an icon is drawn from a square image";
        return false;
    }
    images->push_back(std::move(image));
    return true;
}

Rgba icon_at_size(const std::vector<Rgba> &images, int size)
{
    const Rgba *pick = nullptr;
    for (const Rgba &i : images) {
        // An image that is not square is judged by its shorter side.
        int side = std::min(i.width, i.height);
        if (!pick) {
            pick = &i;
            continue;
        }
        int have = std::min(pick->width, pick->height);
        // Exact beats larger beats smaller; among larger, the closest; among smaller, the largest.
        auto rank = [size](int s) { return s == size ? 0 : s > size ? 1 : 2; };
        // For size 32 and images of 16, 48 and 256, 48 replaces 16 because larger beats smaller,
        // and 256 then loses as the farther of the two larger ones.
        if (rank(side) < rank(have) || (rank(side) == rank(have) && (rank(side) == 1 ? side < have : side > have)))
            pick = &i;
    }
    Rgba out;
    out.width = out.height = size;
    out.pixels.resize((std::size_t)size * size * 4);
    // Both sides are compared because a 32x40 image ranks as exact for 32 but still has to be
    // scaled.
    if (pick->width == size && pick->height == size) {
        out.pixels = pick->pixels;
        return out;
    }
    // Scaled in linear light, with colours weighted by their alpha.
    stbir_resize_uint8_srgb(pick->pixels.data(), pick->width, pick->height, 0, out.pixels.data(), size, size, 0, 4, 3,
                            0);
    return out;
}

}  // namespace quorvel
