// What the drawing of a bitmap reads, counted the way GDI counts it, independently of
// setup's own bitmap reader: the info header, the colour table, and the pixel rows (or
// the stored size of compressed data).
#ifndef QUORVEL_FUZZ_BITMAP_CHECK_H
#define QUORVEL_FUZZ_BITMAP_CHECK_H

#include <cstdint>

namespace fuzz {

// Aborts unless every byte that SetDIBitsToDevice reads for `lines` rows of the bitmap
// described at `info`, with its pixels at `bits`, lies inside [block, block + size).
void check_drawing_inside(const void *info, const void *bits, std::uint32_t lines, const std::uint8_t *block,
                          std::uint32_t size);

}  // namespace fuzz

#endif
