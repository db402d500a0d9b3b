/*
 * Checks package_crc32 against known checksums and for sensitivity to single-bit changes; both
 * tests reach it through one helper taking a std::string.
 */
#include <gtest/gtest.h>

#include <string>

#include "setup/startup/crc32.h"

namespace {

// The length is passed explicitly, so zero bytes inside the string are counted as data.
unsigned crc(const std::string &s)
{
    return package_crc32(reinterpret_cast<const unsigned char *>(s.data()), (unsigned)s.size());
}

TEST(Crc32, CheckValues)
{
    struct Case {
        std::string data;
        unsigned expected;
    };
    const Case cases[] = {
        { "123456789", 0xCBF43926u }, // the standard check value of CRC-32/ISO-HDLC
        { "a", 0xE8B7BE43u },
        { "The quick brown fox jumps over the lazy dog", 0x414FA339u },
        { std::string(1, '\0'), 0xD202EF8Du },
        { std::string(32, '\xFF'), 0xFF6CAB0Bu },
    };
    for (const Case &c : cases)
        EXPECT_EQ(crc(c.data), c.expected) << c.data.size() << " bytes";
}

TEST(Crc32, OneFlippedBitChangesTheValue)
{
    std::string data(1000, 'x');
    unsigned before = crc(data);
    // As 97 % 8 is 1, successive flips move through all eight bit positions: bit 97 is byte 12,
    // mask 2.
    for (size_t bit = 0; bit < data.size() * 8; bit += 97) {
        std::string flipped = data;
        flipped[bit / 8] ^= (char)(1 << (bit % 8));
        EXPECT_NE(crc(flipped), before) << "bit " << bit;
    }
}

} // namespace
