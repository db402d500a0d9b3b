// How many bytes a distance copies from a place on, or before it, compared eight at a
// time: the repeats of images and the zeros of DLLs run for thousands of bytes.
#ifndef QUORVEL_TOOL_LZ_COPIED_H
#define QUORVEL_TOOL_LZ_COPIED_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvel::lz {

// The length of the common prefix of a[0 .. limit) and b[0 .. limit).
inline std::size_t copied_forward(const std::uint8_t *a, const std::uint8_t *b, std::size_t limit)
{
    std::size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y) / 8);
#else
            return n + static_cast<std::size_t>(__builtin_clzll(x ^ y) / 8);
#endif
        }
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// The length of the common suffix of a[-limit .. 0) and b[-limit .. 0).
inline std::size_t copied_backward(const std::uint8_t *a, const std::uint8_t *b, std::size_t limit)
{
    std::size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a - n - 8, 8);
        std::memcpy(&y, b - n - 8, 8);
        if (x != y) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return n + static_cast<std::size_t>(__builtin_clzll(x ^ y) / 8);
#else
            return n + static_cast<std::size_t>(__builtin_ctzll(x ^ y) / 8);
#endif
        }
    }
    while (n < limit && a[-static_cast<std::ptrdiff_t>(n) - 1] == b[-static_cast<std::ptrdiff_t>(n) - 1])
        ++n;
    return n;
}

}  // namespace quorvel::lz

#endif
