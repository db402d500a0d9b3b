// The stub's decoder, on the streams of the format's own examples, on hand-built tokens at
// the length-adjust boundaries, on matches that end at the capacity, on the longest token
// at the end of the input, and on malformed and random input (under the sanitizers),
// against a plain reading of the same stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "setup/startup/unpack.h"
#include "tests/support/plain_unpack.h"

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
    size_t size() const { return out_.size(); }
    void literal(std::uint8_t b) { bit(0), byte(b); }
    void long_match(unsigned dist, unsigned gamma_len)
    {
        bit(1), bit(0), gamma((dist >> 8) + 3), byte(dist & 0xFF), gamma(gamma_len);
    }
    void repeat(unsigned len) { bit(1), bit(0), gamma(2), gamma(len); }
    void short_match(unsigned dist, unsigned len) { bit(1), bit(1), bit(0), byte((std::uint8_t)(dist << 1 | (len - 2))); }
    // A copy of `len` (2 or more) bytes from `dist` back, as the shortest token for it.
    void match(unsigned dist, unsigned len)
    {
        if (dist < 128 && len <= 3)
            return short_match(dist, len);
        unsigned adjust = dist < 128 ? 2 : dist < 1280 ? 0 : dist < 32000 ? 1 : 2;
        long_match(dist, len - adjust);
    }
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
        // (G - 3) * 256 + 1 is 2^32 + 1, which must not be taken for a distance of 1
        { "long match whose distance passes 32 bits",
          build([](Tokens &t) { t.bit(1), t.bit(0), t.gamma((1u << 24) + 3), t.byte(1), t.gamma(2); }), 16 },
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

// A match copied a word at a time must still end exactly at the capacity, and one byte
// more must be refused; short distances overlap the bytes they write.
TEST(Unpack, MatchesEndAtTheCapacity)
{
    const unsigned distances[] = { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 128, 1280 };
    const unsigned lengths[] = { 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 100 };
    for (unsigned dist : distances) {
        for (unsigned len : lengths) {
            if (dist >= 128 && len < 4)
                continue; // (no token for them)
            Tokens t(1);
            Bytes expected{ 1 };
            for (unsigned i = 1; i < dist; i++) {
                t.literal((std::uint8_t)(i * 7 + 3));
                expected.push_back((std::uint8_t)(i * 7 + 3));
            }
            t.match(dist, len);
            for (unsigned i = 0; i < len; i++)
                expected.push_back(expected[expected.size() - dist]);
            Bytes stream = t.end();
            int n;
            EXPECT_EQ(decode(stream, (unsigned)expected.size(), &n), expected) << "distance " << dist << " length " << len;
            decode(stream, (unsigned)expected.size() - 1, &n);
            EXPECT_EQ(n, UNPACK_DAMAGED) << "distance " << dist << " length " << len << ", one byte short";
        }
    }
}

// A stream of every kind of token, long enough that its start is read straight from the
// input and its end from the copy of the last bytes: every cut is refused.
TEST(Unpack, EveryCutOfAStreamIsDamaged)
{
    Tokens t('a');
    for (int i = 0; i < 50; i++)
        t.literal((std::uint8_t)('b' + i));
    for (int i = 0; i < 20; i++) {
        t.literal((std::uint8_t)i);
        t.short_match(2, 3);
        t.single(0);
        t.single(5);
        t.repeat(4);
        t.long_match(17, 9);
        t.long_match(30 + i, 2);
    }
    Bytes stream = t.end();
    int full;
    Bytes out = decode(stream, 10000, &full);
    ASSERT_GT(full, 0);
    for (size_t cut = 0; cut < stream.size(); cut++) {
        Bytes part(stream.begin(), stream.begin() + (long)cut);
        int n;
        decode(part, 10000, &n);
        EXPECT_EQ(n, UNPACK_DAMAGED) << "cut at " << cut << " of " << stream.size();
    }
}

// The longest tokens there are, at every bit position, with the input ending anywhere in
// them or after them: the sanitizers see any read past the input or past the decoder's
// copy of its last bytes. Each is refused.
TEST(Unpack, LongestTokensAtTheEndOfTheInput)
{
    struct Case {
        const char *what;
        void (*token)(Tokens &);
    };
    const Case cases[] = {
        { "G just under 2^24, then L reaching 2^31",
          [](Tokens &t) {
              t.bit(1), t.bit(0), t.gamma((1u << 24) - 1), t.byte(0xFF);
              for (int i = 0; i < 30; i++)
                  t.bit(1), t.bit(1);
              t.bit(1);
          } },
        { "G reaching 2^24",
          [](Tokens &t) {
              t.bit(1), t.bit(0);
              for (int i = 0; i < 23; i++)
                  t.bit(1), t.bit(1);
              t.bit(1);
          } },
        { "repeat match, L of 2^31 - 1", [](Tokens &t) { t.bit(1), t.bit(0), t.gamma(2), t.gamma(0x7FFFFFFF); } },
    };
    for (const Case &c : cases) {
        for (int shift = 0; shift < 8; shift++) {
            Tokens t('x');
            for (int i = 0; i < 20 + shift; i++)
                t.literal('y');
            size_t start = t.size();
            c.token(t);
            Bytes stream = t.end();
            for (size_t cut = start; cut <= stream.size(); cut++) {
                Bytes part(stream.begin(), stream.begin() + (long)cut);
                int n;
                decode(part, 1000, &n);
                EXPECT_EQ(n, UNPACK_DAMAGED) << c.what << ", shift " << shift << ", cut at " << cut;
            }
        }
    }
}

// Valid streams of random tokens, then the same with a bit flipped, cut short, or with
// random bytes: the result, and for a decoded stream every byte, is the plain reading's.
TEST(Unpack, AgreesWithAPlainReading)
{
    const unsigned seed = 20261219;
    std::mt19937 rng(seed);
    int decoded = 0;
    for (int round = 0; round < 20000; round++) {
        Tokens t((std::uint8_t)rng());
        unsigned size = 1;
        int tokens = (int)(rng() % 60);
        for (int i = 0; i < tokens; i++) {
            unsigned kind = rng() % 6;
            unsigned dist = 1 + rng() % (rng() % 2 ? 8 : size);
            if (kind == 0 || dist > size) {
                t.literal((std::uint8_t)rng());
                size++;
            } else if (kind == 1) {
                t.single(dist < 16 ? dist : 0);
                size++;
            } else if (kind == 2) {
                t.repeat(2 + rng() % 40);
            } else {
                unsigned len = 2 + rng() % (rng() % 4 ? 12 : 300);
                t.match(dist, dist >= 128 && len < 4 ? 4 : len);
            }
        }
        Bytes stream = t.end();
        switch (rng() % 4) {
        case 0:
            break;
        case 1:
            stream[rng() % stream.size()] ^= (std::uint8_t)(1u << (rng() % 8));
            break;
        case 2:
            stream.resize(rng() % stream.size());
            break;
        default:
            for (auto &b : stream)
                b = (std::uint8_t)rng();
        }
        unsigned capacity = rng() % 3000;
        int n;
        Bytes out = decode(stream, capacity, &n);
        Bytes plain_out(capacity ? capacity : 1);
        int plain_n = plain::unpack(stream.data(), (unsigned)stream.size(), plain_out.data(), capacity);
        ASSERT_EQ(n, plain_n) << "seed " << seed << " round " << round;
        if (n >= 0) {
            plain_out.resize((size_t)n);
            ASSERT_EQ(out, plain_out) << "seed " << seed << " round " << round;
            decoded++;
        }
    }
    EXPECT_GT(decoded, 2000); // the valid streams that fit their capacity
}

} // namespace
