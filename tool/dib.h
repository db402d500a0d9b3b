// The bitmap layout that icon images share with .bmp files: little-endian fields, the
// 40-byte BITMAPINFOHEADER, and bottom-up rows padded to 4 bytes. Only the icon code
// includes it.
#ifndef QUORVEL_TOOL_DIB_H
#define QUORVEL_TOOL_DIB_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {
namespace dib {

inline constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER

inline std::uint32_t le16(const std::uint8_t *p) { return p[0] | (p[1] << 8); }
inline std::uint32_t le32(const std::uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((std::uint32_t)p[3] << 24); }
inline void put16(std::vector<std::uint8_t> *b, std::uint32_t v)
{
    b->push_back((std::uint8_t)v);
    b->push_back((std::uint8_t)(v >> 8));
}
inline void put32(std::vector<std::uint8_t> *b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// Bytes of one bottom-up row of a bitmap `width` pixels wide at `bits` per pixel: rows
// are padded to 4 bytes.
inline std::size_t row_bytes(int width, int bits) { return (((std::size_t)width * bits + 31) / 32) * 4; }

}  // namespace dib
}  // namespace quorvel

#endif
