#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "greedy.h"
#include "lz.h"
#include "pipeline.h"
#include "reduce.h"
#include "stream_writer.h"
#include "tokens.h"

#include "setup/startup/unpack.h"

namespace quorvel::lz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A second reading of the grammar, kept apart from the stub's decoder, that records what
// each token was. The tests use it to see which token kinds an encoder really emits.
struct TracedToken {
    TokenKind kind;
    std::uint32_t length;
    std::uint32_t distance;  // for a repeat match: the distance it reused
};

struct Trace {
    bool ok = false;
    Bytes output;
    std::vector<TracedToken> tokens;
};

class TraceDecoder {
public:
    explicit TraceDecoder(const Bytes &in) : in_(in) {}

    Trace run()
    {
        Trace t;
        if (in_.empty())
            return t;
        t.output.push_back(byte());
        std::uint32_t last = 0;
        while (!bad_) {
            if (!bit()) {
                std::uint8_t b = byte();
                t.output.push_back(b);
                t.tokens.push_back({TokenKind::Literal, 1, 0});
                continue;
            }
            std::uint32_t dist, len;
            TokenKind kind;
            if (!bit()) {
                std::uint32_t g = gamma();
                if (g == kRepeatMarker) {
                    kind = TokenKind::RepeatMatch;
                    dist = last;
                    len = gamma();
                } else {
                    kind = TokenKind::LongMatch;
                    dist = (g - kDistanceHighBias) * 256 + byte();
                    len = gamma() + long_length_adjust(dist);
                    last = dist;
                }
            } else if (!bit()) {
                std::uint8_t b = byte();
                dist = b >> 1;
                if (dist == 0) {
                    t.ok = !bad_ && pos_ == in_.size();
                    return t;
                }
                kind = TokenKind::ShortMatch;
                len = kShortMinLength + (b & 1);
                last = dist;
            } else {
                dist = 0;
                for (int i = 0; i < 4; ++i)
                    dist = dist * 2 + bit();
                kind = TokenKind::SingleByte;
                len = 1;
                if (dist == 0) {
                    t.output.push_back(0);
                    t.tokens.push_back({kind, len, dist});
                    continue;
                }
            }
            if (dist == 0 || dist > t.output.size())
                return t;
            for (std::uint32_t i = 0; i < len; ++i)
                t.output.push_back(t.output[t.output.size() - dist]);
            t.tokens.push_back({kind, len, dist});
        }
        return t;
    }

private:
    std::uint8_t byte()
    {
        if (pos_ >= in_.size()) {
            bad_ = true;
            return 0;
        }
        return in_[pos_++];
    }

    unsigned bit()
    {
        unsigned b = (tag_ >> 7) & 1;
        tag_ = (tag_ << 1) & 0xFF;
        if (tag_ == 0) {
            unsigned t = byte();
            b = t >> 7;
            tag_ = ((t << 1) | 1) & 0xFF;
        }
        return b;
    }

    std::uint32_t gamma()
    {
        std::uint32_t v = 1;
        do {
            v = v * 2 + bit();
        } while (bit() && !bad_ && v < (1u << 30));
        return v;
    }

    const Bytes &in_;
    std::size_t pos_ = 0;
    unsigned tag_ = 0x80;
    bool bad_ = false;
};

Bytes unpack_all(const Bytes &stream, std::size_t size)
{
    Bytes out(size + 1);  // one spare byte: a stream that writes too much is caught
    int n = unpack(stream.data(), static_cast<unsigned>(stream.size()), out.data(),
                   static_cast<unsigned>(out.size()));
    if (n < 0)
        return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Compresses, checks that both the stub's decoder and the tracing decoder give the input
// back, and returns the trace.
Trace round_trip(const Bytes &input, int level, const std::string &what)
{
    Options o;
    o.level = level;
    Bytes stream = compress(input.data(), input.size(), o);
    Bytes back = unpack_all(stream, input.size());
    EXPECT_EQ(back.size(), input.size()) << what << " level " << level;
    EXPECT_TRUE(back == input) << what << " level " << level << ": decoded bytes differ";
    Trace t = TraceDecoder(stream).run();
    EXPECT_TRUE(t.ok) << what << " level " << level << ": trace decoder stopped early";
    EXPECT_TRUE(t.output == input) << what << " level " << level;
    return t;
}

Bytes hex(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// ---- The writer on hand-made parses ------------------------------------------------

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

// ---- compress() ----------------------------------------------------------------------

TEST(LzCompress, RejectsEmptyInputAndBadLevels)
{
    const std::uint8_t one = 1;
    EXPECT_THROW(compress(&one, 0), std::invalid_argument);
    for (int level : {0, 10, -1}) {
        Options o;
        o.level = level;
        EXPECT_THROW(compress(&one, 1, o), std::invalid_argument) << level;
    }
}

TEST(LzCompress, SingleByteInput)
{
    for (int level : {1, 9}) {
        Options o;
        o.level = level;
        EXPECT_EQ(compress(hex({0x41}).data(), 1, o), hex({0x41, 0xC0, 0x00}));
    }
}

TEST(LzCompress, ReportsProgressUpToTheEnd)
{
    Bytes input(300000);
    std::mt19937 rng(3);
    for (auto &b : input)
        b = static_cast<std::uint8_t>(rng() % 4);
    for (int level : {1, 9}) {
        std::size_t last_done = 0, calls = 0;
        bool monotone = true;
        Options o;
        o.level = level;
        o.progress = [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, input.size());
            monotone = monotone && done >= last_done && done <= total;
            last_done = done;
            ++calls;
        };
        compress(input.data(), input.size(), o);
        EXPECT_TRUE(monotone) << level;
        EXPECT_GE(calls, 1u) << level;
        EXPECT_EQ(last_done, input.size()) << level;
    }
}

// Builds an input that needs every token kind: random bytes (literals), zero bytes and
// near copies (single-byte tokens), two-byte repeats close by (short matches), copies at
// each distance range, and copies with one changed byte inside (repeat matches).
Bytes every_kind_input(std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes d;
    auto noise = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            d.push_back(static_cast<std::uint8_t>(1 + rng() % 255));
    };
    auto copy = [&](std::uint32_t dist, std::uint32_t len) {
        for (std::uint32_t i = 0; i < len; ++i)
            d.push_back(d[d.size() - dist]);
    };
    const std::uint32_t distances[] = {5, 100, 127, 128, 1000, 1279, 1280, 5000, 31999, 32000, 39000};
    noise(40000);
    // one distance after the other, so that each copy needs its distance written out
    for (std::uint32_t len : {2u, 3u, 4u, 5u, 7u, 8u, 40u, 1000u})
        for (std::uint32_t dist : distances) {
            noise(24);
            copy(dist, len);
        }
    for (std::uint32_t dist : distances) {
        noise(24);
        // a copy with a changed byte: the second half is a repeat of the same distance
        copy(dist, 12);
        d.push_back(static_cast<std::uint8_t>(d[d.size() - dist] ^ 0x55));
        copy(dist, 12);
    }
    for (int i = 0; i < 50; ++i) {
        noise(5);
        d.push_back(0);
        noise(3);
        copy(3, 1);
    }
    return d;
}

struct KindCount {
    std::array<std::size_t, 5> by_kind{};
    std::size_t long_near = 0, long_mid = 0, long_far = 0, long_farthest = 0;
    std::size_t zero_single = 0, repeat_after_match = 0;
};

KindCount count_kinds(const Trace &t)
{
    KindCount c;
    TokenKind prev = TokenKind::Literal;
    for (const TracedToken &tok : t.tokens) {
        c.by_kind[static_cast<std::size_t>(tok.kind)]++;
        if (tok.kind == TokenKind::LongMatch) {
            if (tok.distance < kNearLimit)
                c.long_near++;
            else if (tok.distance < kMidLimit)
                c.long_mid++;
            else if (tok.distance < kFarLimit)
                c.long_far++;
            else
                c.long_farthest++;
        }
        if (tok.kind == TokenKind::SingleByte && tok.distance == 0)
            c.zero_single++;
        if (tok.kind == TokenKind::RepeatMatch &&
            (prev == TokenKind::LongMatch || prev == TokenKind::ShortMatch || prev == TokenKind::RepeatMatch))
            c.repeat_after_match++;
        prev = tok.kind;
    }
    return c;
}

TEST(LzCompress, EmitsEveryTokenKind)
{
    const Bytes input = every_kind_input(11);
    for (int level = 1; level <= 9; ++level) {
        Trace t = round_trip(input, level, "every kind");
        KindCount c = count_kinds(t);
        EXPECT_GT(c.by_kind[static_cast<int>(TokenKind::Literal)], 0u) << level;
        EXPECT_GT(c.by_kind[static_cast<int>(TokenKind::SingleByte)], c.zero_single) << level;
        EXPECT_GT(c.zero_single, 0u) << level;
        EXPECT_GT(c.by_kind[static_cast<int>(TokenKind::ShortMatch)], 0u) << level;
        EXPECT_GT(c.by_kind[static_cast<int>(TokenKind::RepeatMatch)], 0u) << level;
        EXPECT_GT(c.long_near, 0u) << level;
        EXPECT_GT(c.long_mid, 0u) << level;
        EXPECT_GT(c.long_far, 0u) << level;
        EXPECT_GT(c.long_farthest, 0u) << level;
    }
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
    Trace t = TraceDecoder(stream).run();
    ASSERT_TRUE(t.ok);
    KindCount c = count_kinds(t);
    EXPECT_EQ(c.by_kind[static_cast<int>(TokenKind::RepeatMatch)], 5u);
    EXPECT_EQ(c.repeat_after_match, 4u);
}

// A copy planted in noise at each side of each threshold must come back as one match of
// the planted distance, at the shortest length that pays and at long lengths.
TEST(LzCompress, FindsPlantedCopiesAtThresholdDistances)
{
    for (std::uint32_t dist : {127u, 128u, 1279u, 1280u, 31999u, 32000u}) {
        for (std::uint32_t len : {long_min_length(dist) + 2, 64u, 5000u}) {
            std::mt19937 rng(dist * 31 + len);
            Bytes d(dist + 16);
            for (auto &b : d)
                b = static_cast<std::uint8_t>(rng());
            std::size_t start = d.size();
            for (std::uint32_t i = 0; i < len; ++i)
                d.push_back(d[start + i - dist]);
            for (int i = 0; i < 16; ++i)
                d.push_back(static_cast<std::uint8_t>(rng()));
            for (int level : {1, 9}) {
                std::string what = "distance " + std::to_string(dist) + " length " + std::to_string(len);
                Trace t = round_trip(d, level, what);
                bool found = std::any_of(t.tokens.begin(), t.tokens.end(), [&](const TracedToken &k) {
                    return k.kind == TokenKind::LongMatch && k.distance == dist && k.length >= len - 1;
                });
                EXPECT_TRUE(found) << what << " level " << level;
            }
        }
    }
}

TEST(LzCompress, RoundTripsManyShortRandomInputs)
{
    std::mt19937 seeds(2024);
    for (int round = 0; round < 3000; ++round) {
        std::uint32_t seed = seeds();
        std::mt19937 rng(seed);
        std::size_t size = 1 + rng() % 300;
        unsigned alphabet = 1 + rng() % (rng() % 2 ? 4 : 256);
        Bytes input(size);
        for (auto &b : input)
            b = static_cast<std::uint8_t>(rng() % alphabet);
        // splice in copies so that the matches overlap in every way
        for (int k = rng() % 4; k > 0 && size > 8; --k) {
            std::size_t from = rng() % (size / 2), to = from + 1 + rng() % (size / 2);
            for (std::size_t i = to; i < size && i < to + rng() % 40; ++i)
                input[i] = input[i - (to - from)];
        }
        int level = 1 + static_cast<int>(rng() % 9);
        round_trip(input, level, "seed " + std::to_string(seed));
        if (HasFailure()) {
            ADD_FAILURE() << "first failing seed " << seed << " size " << size << " level " << level;
            return;
        }
    }
}

TEST(LzCompress, RoundTripsLongRunsAndPeriods)
{
    std::vector<Bytes> inputs;
    inputs.emplace_back(100000, 0);
    inputs.emplace_back(70000, 0xAB);
    Bytes periodic;
    for (int i = 0; i < 90000; ++i)
        periodic.push_back(static_cast<std::uint8_t>("abcdefg"[i % 7]));
    inputs.push_back(periodic);
    Bytes mixed;
    std::mt19937 rng(5);
    while (mixed.size() < 200000) {
        std::size_t n = 1 + rng() % 3000;
        std::uint8_t v = static_cast<std::uint8_t>(rng());
        for (std::size_t i = 0; i < n; ++i)
            mixed.push_back(rng() % 16 ? v : static_cast<std::uint8_t>(rng()));
    }
    inputs.push_back(mixed);
    for (std::size_t i = 0; i < inputs.size(); ++i)
        for (int level : {1, 5, 9})
            round_trip(inputs[i], level, "input " + std::to_string(i));
}

// ---- Windows and chunks --------------------------------------------------------------

TEST(LzPipeline, WindowsCoverTheInputOnceWithHistoryBehindEachBlock)
{
    PipelineParams p{};
    p.window_size = 1000;
    p.history_size = 300;
    const std::vector<Window> w = plan_windows(2500, p);
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].begin, 0u);
    EXPECT_EQ(w[0].block_begin, 1u);  // byte 0 is the stream's first literal
    for (std::size_t i = 0; i < w.size(); ++i) {
        EXPECT_LE(w[i].block_end - w[i].begin, p.window_size) << i;
        if (i > 0) {
            EXPECT_EQ(w[i].block_begin, w[i - 1].block_end) << i;
            EXPECT_EQ(w[i].block_begin - w[i].begin, p.history_size) << i;
        }
    }
    EXPECT_EQ(w.back().block_end, 2500u);
    EXPECT_EQ(plan_windows(1, p).size(), 1u);
}

// Runs of bytes from a small alphabet with copies from up to max_distance back planted
// between them.
Bytes planted_copies(unsigned seed, std::size_t size, std::size_t max_distance, unsigned max_copy,
                     unsigned alphabet)
{
    std::mt19937 rng(seed);
    Bytes input;
    while (input.size() < size) {
        if (input.size() > 5000 && rng() % 3 == 0) {
            std::size_t dist = 1 + rng() % std::min<std::size_t>(input.size() - 1, max_distance);
            for (std::size_t n = 3 + rng() % max_copy; n > 0; --n)
                input.push_back(input[input.size() - dist]);
        } else {
            for (std::size_t n = 1 + rng() % 20; n > 0; --n)
                input.push_back(static_cast<std::uint8_t>(rng() % alphabet));
        }
    }
    return input;
}

// Small windows and chunks on a larger input: matches reach back across block borders
// into the history, and every chunk seam is crossed, yet the stream decodes exactly.
TEST(LzPipeline, SmallWindowsAndChunksRoundTrip)
{
    const Bytes input = planted_copies(8, 300000, 40000, 200, 16);
    PipelineParams p{};
    p.parse = {8, 256, true, 16};
    p.max_matches = 64;
    p.chunk_size = 1 << 13;
    p.window_size = 64 << 10;
    p.history_size = 20 << 10;
    p.threads = 3;
    const std::vector<Window> windows = plan_windows(input.size(), p);
    ASSERT_GT(windows.size(), 4u);
    StreamEncoder encoder(input.data(), input.size());
    TokenReducer reducer([&](const Token &t) { encoder.add(t); });
    std::size_t parts = 0, across = 0, pos = 1;
    parse_pipeline(
        input.data(), input.size(), p,
        [&](std::vector<Token> &part) {
            ++parts;
            for (const Token &t : part) {
                const auto w = std::find_if(windows.begin(), windows.end(),
                                            [&](const Window &x) { return pos < x.block_end; });
                across += t.kind == TokenKind::LongMatch && pos - t.distance < w->block_begin;
                pos += t.length;
                reducer.push(t);
            }
        },
        nullptr);
    reducer.finish();
    Bytes stream = encoder.finish();
    EXPECT_EQ(unpack_all(stream, input.size()), input);
    EXPECT_GT(parts, 30u);
    EXPECT_GT(across, 0u) << "no match reached back across a block border";
}

// The fast levels on small segments: matches reach back across segment seams into the
// history, the stream decodes exactly, and the tokens are the same for any number of
// threads, with the segments handed out of order to the writer's thread.
TEST(LzGreedy, SegmentsRoundTripAndDoNotDependOnTheThreadCount)
{
    const Bytes input = planted_copies(12, 200000, 12000, 100, 256);
    for (bool lazy : {false, true}) {
        std::vector<Token> first;
        for (unsigned threads : {1u, 2u, 3u, 8u}) {
            const GreedyParams p{8, lazy, 4096, 8192, threads};
            std::vector<Token> tokens;
            std::size_t parts = 0, across = 0, pos = 1;
            parse_greedy(
                input.data(), input.size(), p,
                [&](std::vector<Token> &part) {
                    ++parts;
                    for (const Token &t : part) {
                        const std::size_t segment_begin = 1 + (pos - 1) / 4096 * 4096;
                        across += t.kind == TokenKind::LongMatch && pos - t.distance < segment_begin;
                        pos += t.length;
                        tokens.push_back(t);
                    }
                },
                nullptr);
            EXPECT_EQ(parts, (input.size() - 2) / 4096 + 1) << threads;
            EXPECT_GT(across, 0u) << "no match reached back across a segment seam";
            EXPECT_EQ(unpack_all(write_stream(input.data(), input.size(), tokens), input.size()), input)
                << threads << " threads, lazy " << lazy;
            if (threads == 1)
                first = tokens;
            else
                EXPECT_TRUE(std::equal(tokens.begin(), tokens.end(), first.begin(), first.end(),
                                       [](const Token &a, const Token &b) {
                                           return a.kind == b.kind && a.length == b.length &&
                                                  a.distance == b.distance;
                                       }))
                    << threads << " threads, lazy " << lazy;
        }
    }
}

// "PQR", a new byte, then "STUVW": both copies exist together 3000 bytes back, and each
// alone closer (1500 and 2000 bytes back), so the match finder lists only the closer ones.
// Copying "PQR" from 3000 back costs the same bits as from 1500 and makes "STUVW" a
// repeat; only the walk over the earlier occurrences of "STU" finds that distance.
TEST(LzPipeline, FartherOccurrenceMakesALaterMatchARepeat)
{
    std::mt19937 rng(5);
    Bytes input(4200);
    for (auto &b : input)
        b = static_cast<std::uint8_t>(rng());
    const Bytes pqr = hex({0x50, 0x51, 0x52}), stuvw = hex({0x53, 0x54, 0x55, 0x56, 0x57});
    auto plant = [&](std::size_t at, const Bytes &what) { std::copy(what.begin(), what.end(), input.begin() + at); };
    const std::size_t q = 4000, later = q + 4;
    plant(q - 3000, pqr);
    plant(later - 3000, stuvw);
    plant(q - 1500, pqr);
    plant(later - 2000, stuvw);
    plant(q, pqr);
    plant(later, stuvw);
    for (unsigned depth : {0u, 16u}) {
        PipelineParams p{};
        p.parse = {16, 1024, true, depth};
        p.max_matches = 64;
        p.chunk_size = 1 << 14;
        p.window_size = 1 << 20;
        p.history_size = 1 << 19;
        p.threads = 1;
        StreamEncoder encoder(input.data(), input.size());
        TokenReducer reducer([&](const Token &t) { encoder.add(t); });
        parse_pipeline(
            input.data(), input.size(), p,
            [&](std::vector<Token> &part) {
                for (const Token &t : part)
                    reducer.push(t);
            },
            nullptr);
        reducer.finish();
        const Bytes stream = encoder.finish();
        ASSERT_EQ(unpack_all(stream, input.size()), input);
        Trace t = TraceDecoder(stream).run();
        ASSERT_TRUE(t.ok);
        std::size_t pos = 1;
        bool repeat = false;
        for (const TracedToken &k : t.tokens) {
            repeat = repeat || (pos == later && k.kind == TokenKind::RepeatMatch && k.distance == 3000);
            pos += k.length;
        }
        EXPECT_EQ(repeat, depth > 0) << "occurrences walked: " << depth;
    }
}

// ---- The corpus --------------------------------------------------------------------

Bytes read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Installers are rebuilt on machines with any number of cores, and the same input must
// give the same bytes on each: the threads only decide how many chunks are parsed at once.
TEST(LzCompress, OutputDoesNotDependOnTheThreadCount)
{
    struct Input {
        std::string name;
        Bytes data;
    };
    std::vector<Input> inputs;
    const std::string dll = std::string(QV_CORPUS_DIR) + "/riched20-stripped.dll";
    Bytes corpus_file = read_file(dll);
    if (corpus_file.empty())
        std::printf("%s is not here: checking the generated inputs only\n", dll.c_str());
    else
        inputs.push_back({"riched20-stripped.dll", std::move(corpus_file)});
    std::mt19937 rng(31);
    Bytes random(150000);
    for (auto &b : random)
        b = static_cast<std::uint8_t>(rng());
    inputs.push_back({"random", std::move(random)});
    // A 37-byte period with a changed byte now and then, and runs of one value: long
    // repeat matches that run into the chunk ends, and matches at many distances.
    Bytes repetitive;
    while (repetitive.size() < 400000) {
        if (rng() % 8 == 0)
            repetitive.insert(repetitive.end(), 1 + rng() % 5000, static_cast<std::uint8_t>(rng() % 3));
        for (std::size_t n = rng() % 9000; n > 0; --n)
            repetitive.push_back(static_cast<std::uint8_t>("quorvel-installer-stream-seams-test!!"[repetitive.size() % 37]));
        repetitive.back() ^= 0x20;
    }
    inputs.push_back({"repetitive", std::move(repetitive)});

    for (const Input &in : inputs)
        for (int level : {1, 5, 9}) {
            Options o;
            o.level = level;
            o.threads = 1;
            const Bytes one = compress(in.data.data(), in.data.size(), o);
            EXPECT_EQ(unpack_all(one, in.data.size()), in.data) << in.name << " level " << level;
            for (unsigned threads : {2u, 3u, 8u, 0u}) {
                o.threads = threads;
                const Bytes other = compress(in.data.data(), in.data.size(), o);
                EXPECT_TRUE(other == one) << in.name << " level " << level << ": " << threads
                                          << " threads give " << other.size() << " bytes, 1 thread "
                                          << one.size();
            }
        }
}

class LzCorpus : public ::testing::TestWithParam<const char *> {};

TEST_P(LzCorpus, RoundTrips)
{
    std::string path = std::string(QV_CORPUS_DIR) + "/" + GetParam();
    Bytes input = read_file(path);
    if (input.empty())
        GTEST_SKIP() << path << " is not here";
    for (int level : {1, 9}) {
        Trace t = round_trip(input, level, path);
        EXPECT_LT(t.tokens.size(), input.size()) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LzCorpus,
                         ::testing::Values("apache-2.0.txt", "gpl-3.txt", "header-metro.bmp",
                                           "wizard-llama.bmp", "riched20-stripped.dll",
                                           "comctl32-stripped.dll", "msvcrt.dll"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string n = info.param;
                             std::replace_if(n.begin(), n.end(), [](char ch) { return !isalnum(ch); }, '_');
                             return n;
                         });

}  // namespace
}  // namespace quorvel::lz
