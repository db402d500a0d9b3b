// The stream writer on hand-made parses: known streams byte for byte, every length
// threshold, the refusal of tokens that do not fit, and the cost model beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

#include "lz_test_support.h"
#include "stream_writer.h"
#include "tokens.h"

namespace quorvel::lz {
namespace {

using namespace test;

struct WriterCase {
    const char *name;
    Bytes data;
    std::vector<Token> tokens;
    Bytes stream;
};

TEST(LzWriter, WritesKnownStreams)
{
    const WriterCase cases[] = {
        {"first literal only", hex({0x41}), {}, hex({0x41, 0xC0, 0x00})},
        {"zero byte", hex({0x41, 0x00}), {{TokenKind::SingleByte, 1, 0}},
         hex({0x41, 0xE1, 0x80, 0x00})},
        {"short match repeating", hex({0x41, 0x41, 0x41, 0x41}), {{TokenKind::ShortMatch, 3, 1}},
         hex({0x41, 0xD8, 0x03, 0x00})},
        {"repeat after a short match", hex({0x41, 0x42, 0x41, 0x42, 0x41, 0x42}),
         {{TokenKind::Literal, 1, 0}, {TokenKind::ShortMatch, 2, 2}, {TokenKind::RepeatMatch, 2, 0}},
         hex({0x41, 0x68, 0x42, 0x04, 0x30, 0x00})},
    };
    for (const WriterCase &c : cases) {
        EXPECT_EQ(write_stream(c.data.data(), c.data.size(), c.tokens), c.stream) << c.name;
        EXPECT_EQ(unpack_all(c.stream, c.data.size()), c.data) << c.name;
    }
}

// Long matches at both sides of each distance threshold, at the shortest length each can
// carry and longer, written by hand and decoded by the stub's decoder.
TEST(LzWriter, LongMatchLengthAdjustAtEveryThreshold)
{
    struct Case {
        std::uint32_t distance;
        std::uint32_t min_length;
    };
    const Case cases[] = {{1, 4},       {127, 4},   {128, 2},   {1279, 2},
                          {1280, 3},    {31999, 3}, {32000, 4}, {70000, 4}};
    std::mt19937 rng(7);
    for (const Case &c : cases) {
        EXPECT_EQ(long_min_length(c.distance), c.min_length) << c.distance;
        for (std::uint32_t len : {c.min_length, c.min_length + 1, c.min_length + 5, 300u}) {
            Bytes data(c.distance + len);
            for (auto &b : data)
                b = static_cast<std::uint8_t>(rng());
            for (std::uint32_t i = 0; i < len; ++i)
                data[c.distance + i] = data[i];
            std::vector<Token> tokens{{TokenKind::Literal, c.distance - 1, 0},
                                      {TokenKind::LongMatch, len, c.distance}};
            if (c.distance == 1)
                tokens.erase(tokens.begin());
            Bytes stream = write_stream(data.data(), data.size(), tokens);
            EXPECT_EQ(unpack_all(stream, data.size()), data)
                << "distance " << c.distance << " length " << len;
            EXPECT_LE(stream.size() * 8 - stream_bits(tokens), 7u)
                << "cost model disagrees with the writer at distance " << c.distance;
        }
    }
}

TEST(LzWriter, RefusesTokensThatDoNotFit)
{
    const Bytes data = hex({1, 2, 1, 2, 1, 2, 9, 9});
    const std::vector<std::vector<Token>> bad = {
        {{TokenKind::Literal, 6, 0}},                                      // ends early
        {{TokenKind::Literal, 8, 0}},                                      // runs past the end
        {{TokenKind::RepeatMatch, 2, 0}, {TokenKind::Literal, 5, 0}},     // no distance yet
        {{TokenKind::Literal, 1, 0}, {TokenKind::LongMatch, 5, 2}, {TokenKind::Literal, 1, 0}},  // data differs
        {{TokenKind::Literal, 1, 0}, {TokenKind::LongMatch, 3, 2}, {TokenKind::Literal, 3, 0}},  // too short
        {{TokenKind::Literal, 1, 0}, {TokenKind::ShortMatch, 4, 2}, {TokenKind::Literal, 2, 0}},
        {{TokenKind::SingleByte, 1, 0}, {TokenKind::Literal, 6, 0}},      // byte is not zero
        {{TokenKind::SingleByte, 1, 2}, {TokenKind::Literal, 6, 0}},      // reaches before start
        {{TokenKind::Literal, 2, 0}, {TokenKind::LongMatch, 4, 3}, {TokenKind::Literal, 1, 0}},
    };
    for (std::size_t i = 0; i < std::size(bad); ++i)
        EXPECT_THROW(write_stream(data.data(), data.size(), bad[i]), std::logic_error) << "case " << i;
    const std::vector<Token> good = {{TokenKind::Literal, 1, 0},
                                     {TokenKind::LongMatch, 4, 2},
                                     {TokenKind::Literal, 2, 0}};
    Bytes stream = write_stream(data.data(), data.size(), good);
    EXPECT_EQ(unpack_all(stream, data.size()), data);
}

// A repeat match directly after a match is legal; a hand-made parse shows that the stub's
// decoder takes it, and the tracing decoder reads it as a repeat.
TEST(LzWriter, RepeatMatchAfterEveryKindOfToken)
{
    const Bytes data = hex({7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 7, 8, 0, 8, 0, 8, 0});
    const std::vector<Token> tokens = {
        {TokenKind::Literal, 1, 0},     {TokenKind::ShortMatch, 2, 2}, {TokenKind::RepeatMatch, 2, 0},
        {TokenKind::LongMatch, 4, 2},   {TokenKind::RepeatMatch, 2, 0}, {TokenKind::RepeatMatch, 2, 0},
        {TokenKind::SingleByte, 1, 0},  {TokenKind::RepeatMatch, 2, 0}, {TokenKind::RepeatMatch, 2, 0},
    };
    Bytes stream = write_stream(data.data(), data.size(), tokens);
    EXPECT_EQ(unpack_all(stream, data.size()), data);
    Trace t = trace_stream(stream);
    ASSERT_TRUE(t.ok);
    KindCount c = count_kinds(t);
    EXPECT_EQ(c.by_kind[static_cast<int>(TokenKind::RepeatMatch)], 5u);
    EXPECT_EQ(c.repeat_after_match, 4u);
}

}  // namespace
}  // namespace quorvel::lz
