/*
 * Works out from a bitmap's info header how many bytes its header, colour table and pixels take,
 * and stops the run through fail when one of these ranges leaves the block. The size field is
 * checked first, then the whole header, so that no field is read before it is known to lie inside.
 */
#include "tests/fuzz/bitmap_check.h"

#include "tests/fuzz/log_check.h"

namespace fuzz {
namespace {

struct Range {
    const std::uint8_t *begin, *end;
    // Compares n with the bytes that are left instead of forming p + n, which could overflow. An
    // empty range at the very end passes.
    bool holds(const std::uint8_t *p, std::uint64_t n) const { return p >= begin && p <= end && n <= (std::uint64_t)(end - p); }
};

std::uint32_t u16(const std::uint8_t *p) { return p[0] | (p[1] << 8); }
std::uint32_t u32(const std::uint8_t *p) { return u16(p) | (u16(p + 2) << 16); }

}  // namespace

void check_drawing_inside(const void *info_arg, const void *bits_arg, std::uint32_t lines, const std::uint8_t *block,
                          std::uint32_t size)
{
    const Range r = {block, block + size};
    const std::uint8_t *info = (const std::uint8_t *)info_arg, *bits = (const std::uint8_t *)bits_arg;
    if (!r.holds(info, 4))
        fail("drawing: the info header lies outside the bitmap's block");
    std::uint32_t header = u32(info);
    std::uint64_t width, bpp, table, compression = 0, stored = 0;
    if (header == 12) {
        if (!r.holds(info, 12))
            fail("drawing: the core header lies outside the bitmap's block");
        width = u16(info + 4);
        bpp = u16(info + 10);
        // Three bytes per colour here: 8 bits per pixel give 3 << 8 = 768 bytes.
        table = bpp <= 8 ? 3ull << bpp : 0;
    } else {
        if (header < 40 || !r.holds(info, header))
            fail("drawing: the info header lies outside the bitmap's block");
        width = u32(info + 4);
        bpp = u16(info + 14);
        compression = u32(info + 16);
        stored = u32(info + 20);
        std::uint64_t used = u32(info + 32);
        // A stated colour count wins over the depth; without one, 4 bits per pixel give 16
        // entries, 64 bytes.
        table = 4 * (used ? used : bpp <= 8 ? 1ull << bpp : 0);
        if (compression == 3 && header == 40)
            table += 12;  // the three BI_BITFIELDS masks
    }
    if (!r.holds(info, header + table))
        fail("drawing: the colour table runs past the bitmap's block");
    // BI_RLE8, BI_RLE4, BI_JPEG, BI_PNG: the stored size is what is read.
    std::uint64_t pixels = compression == 1 || compression == 2 || compression == 4 || compression == 5
                               ? stored
                               : (width * bpp + 31) / 32 * 4 * lines;
    // Uncompressed rows are rounded up to four bytes: 5 pixels of 24 bits are 120 bits, so 16
    // bytes per row.
    if (!r.holds(bits, pixels))
        fail("drawing: the pixel data runs past the bitmap's block");
}

}  // namespace fuzz
