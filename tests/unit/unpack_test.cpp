// The stub's decoder, on the streams of the format's own examples, on hand-built tokens at
// the length-adjust boundaries, and on malformed and random input (under the sanitizers).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "setup/startup/unpack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes decode(const Bytes &in, unsigned capacity, int *result)
{
    Bytes out(capacity);
    *result = unpack(in.data(), (unsigned)in.size(), out.data(), capacity);
    if (*result >= 0)
        out.resize((size_t)*result);
    return out;
}

// Builds streams token by token with tag bytes placed where the decoder asks for them.
class Tokens {
public:
    explicit Tokens(std::uint8_t first) { out_.push_back(first); }
    void bit(unsigned b)
    {
        if (bits_ == 0) {
            tag_at_ = out_.size();
            out_.push_back(0);
            bits_ = 8;
        }
        bits_--;
        if (b)
            out_[tag_at_] |= (std::uint8_t)(1u << bits_);
    }
    void gamma(unsigned v)
    {
        int top = 31;
        while (!(v >> top))
            top--;
        for (int i = top - 1; i >= 0; i--) {
            bit((v >> i) & 1);
            bit(i > 0);
        }
    }
    void byte(std::uint8_t b) { out_.push_back(b); }
    void literal(std::uint8_t b) { bit(0), byte(b); }
    void long_match(unsigned dist, unsigned gamma_len)
    {
        bit(1), bit(0), gamma((dist >> 8) + 3), byte(dist & 0xFF), gamma(gamma_len);
    }
    void repeat(unsigned len) { bit(1), bit(0), gamma(2), gamma(len); }
    void short_match(unsigned dist, unsigned len) { bit(1), bit(1), bit(0), byte((std::uint8_t)(dist << 1 | (len - 2))); }
    void single(unsigned d)
    {
        bit(1), bit(1), bit(1);
        for (int i = 3; i >= 0; i--)
            bit((d >> i) & 1);
    }
    Bytes end()
    {
        bit(1), bit(1), bit(0), byte(0);
        return out_;
    }

private:
    Bytes out_;
    size_t tag_at_ = 0;
    unsigned bits_ = 0;
};

TEST(Unpack, ExamplesOfTheFormat)
{
    struct Case {
        Bytes stream;
        Bytes expected;
    };
    const Case cases[] = {
        { { 0x41, 0xC0, 0x00 }, { 0x41 } },
        { { 0x41, 0xE1, 0x80, 0x00 }, { 0x41, 0x00 } },
        { { 0x41, 0xD8, 0x03, 0x00 }, { 0x41, 0x41, 0x41, 0x41 } },
        // a repeat match directly after a short match, which aPLib would read differently
        { { 0x41, 0x68, 0x42, 0x04, 0x30, 0x00 }, { 0x41, 0x42, 0x41, 0x42, 0x41, 0x42 } },
    };
    for (const Case &c : cases) {
        int n;
        EXPECT_EQ(decode(c.stream, 64, &n), c.expected);
        EXPECT_EQ(n, (int)c.expected.size());
    }
}

TEST(Unpack, LongMatchLengthDependsOnTheDistance)
{
    struct Case {
        unsigned dist;
        unsigned copied; // for a gamma length of 2
    };
    const Case cases[] = { { 127, 4 }, { 128, 2 }, { 1279, 2 }, { 1280, 3 }, { 31999, 3 }, { 32000, 4 } };
    for (const Case &c : cases) {
        Tokens t(0);
        std::mt19937 rng(c.dist);
        Bytes expected{ 0 };
        for (unsigned i = 1; i < c.dist; i++) {
            std::uint8_t b = (std::uint8_t)rng();
            t.literal(b);
            expected.push_back(b);
        }
        t.long_match(c.dist, 2);
        for (unsigned i = 0; i < c.copied; i++)
            expected.push_back(expected[expected.size() - c.dist]);
        int n;
        EXPECT_EQ(decode(t.end(), 70000, &n), expected) << "distance " << c.dist;
    }
}

TEST(Unpack, RepeatMatchFollowsEveryKindOfToken)
{
    Tokens t('a');
    t.literal('b');
    t.literal('c');
    t.short_match(2, 2); // b c, last distance 2
    t.repeat(2); // b c
    t.long_match(3, 2); // D < 128 adds 2: four bytes from distance 3
    t.repeat(3);
    t.repeat(2); // after a repeat match
    t.single(0);
    t.repeat(2); // after a single-byte token; last distance still 3
    t.literal('z');
    t.repeat(2); // after a literal
    std::string expected = "abcbcbc";
    auto copy = [&](unsigned d, unsigned n) {
        for (unsigned i = 0; i < n; i++)
            expected.push_back(expected[expected.size() - d]);
    };
    copy(3, 4), copy(3, 3), copy(3, 2);
    expected.push_back('\0');
    copy(3, 2);
    expected.push_back('z');
    copy(3, 2);
    int n;
    Bytes out = decode(t.end(), 100, &n);
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

TEST(Unpack, SingleByteTokenCopiesFromUpToFifteenBack)
{
    Tokens t(1);
    for (int i = 2; i <= 15; i++)
        t.literal((std::uint8_t)i);
    t.single(15);
    t.single(1);
    int n;
    Bytes out = decode(t.end(), 100, &n);
    ASSERT_EQ(n, 17);
    EXPECT_EQ(out[15], 1);
    EXPECT_EQ(out[16], 1);
}

TEST(Unpack, MalformedStreamsAreDamaged)
{
    struct Case {
        const char *what;
        Bytes stream;
        unsigned capacity;
    };
    auto build = [](void (*f)(Tokens &)) {
        Tokens t('x');
        f(t);
        return t.end();
    };
    const Case cases[] = {
        { "empty input", {}, 16 },
        { "no room for the first byte", { 0x41, 0xC0, 0x00 }, 0 },
        { "input ends before the end marker", { 0x41 }, 16 },
        { "input ends inside a literal", { 0x41, 0x00 }, 16 },
        { "input ends inside a short match", { 0x41, 0xC0 }, 16 },
        { "output past the unpacked size", { 0x41, 0xD8, 0x03, 0x00 }, 3 },
        { "literal past the unpacked size", { 0x41, 0x00, 0x42 }, 1 },
        { "repeat match before any distance", build([](Tokens &t) { t.repeat(2); }), 16 },
        { "long match of distance 0", build([](Tokens &t) { t.long_match(0, 2); }), 16 },
        { "long match beyond the output", build([](Tokens &t) { t.long_match(2, 2); }), 16 },
        { "short match beyond the output", build([](Tokens &t) { t.short_match(2, 2); }), 16 },
        { "single byte beyond the output", build([](Tokens &t) { t.single(2); }), 16 },
        { "huge gamma", { 0x41, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }, 16 },
    };
    for (const Case &c : cases) {
        int n;
        decode(c.stream, c.capacity, &n);
        EXPECT_EQ(n, UNPACK_DAMAGED) << c.what;
    }
}

// Random and corrupted streams: the sanitizers catch any read or write outside the
// buffers; the result is either damaged or a length within the capacity.
TEST(Unpack, RandomInputStaysInsideItsBuffers)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 20000; round++) {
        Bytes in(1 + rng() % 64);
        for (auto &b : in)
            b = (std::uint8_t)rng();
        unsigned capacity = rng() % 200;
        int n;
        decode(in, capacity, &n);
        ASSERT_TRUE(n == UNPACK_DAMAGED || (n >= 1 && (unsigned)n <= capacity)) << "round " << round;
    }
}

} // namespace
