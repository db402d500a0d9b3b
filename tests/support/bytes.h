// Little-endian fields and NUL-terminated strings, appended as the package format lays them
// out; for the tests that build packages and bitmaps by hand.
#ifndef QUORVEL_TEST_BYTES_H
#define QUORVEL_TEST_BYTES_H

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline void put_u16(Bytes &b, unsigned v)
{
    b.push_back((std::uint8_t)v);
    b.push_back((std::uint8_t)(v >> 8));
}

inline void put_u32(Bytes &b, unsigned v)
{
    put_u16(b, v & 0xFFFF);
    put_u16(b, v >> 16);
}

inline void put_string(Bytes &b, const std::string &s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

#endif
