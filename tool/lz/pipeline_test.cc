// The optimal levels' pipeline: windows with history behind each block, and chunks
// parsed on several threads, yet one stream that decodes exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "lz_test_support.h"
#include "pipeline.h"
#include "reduce.h"
#include "tokens.h"

namespace quorvel::lz {
namespace {

using namespace test;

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

Bytes compress_with(const Bytes &input, const PipelineParams &p)
{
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
    return encoder.finish();
}

PipelineParams level9_like(std::size_t chunk, unsigned threads)
{
    PipelineParams p{};
    p.parse = {16, 1024, true, 16, 8};
    p.max_matches = 64;
    p.chunk_size = chunk;
    p.window_size = 1 << 20;
    p.history_size = 1 << 19;
    p.threads = threads;
    return p;
}

// A match 40,000 bytes back ends one byte before a seam; after that byte, two more bytes
// repeat that distance. A match of two bytes that far cannot be coded, a repeat can: only
// the parse across the seam, from the last distance the chunk before left, sees it.
TEST(LzPipeline, RepeatAfterASeamUsesTheLastDistanceBeforeIt)
{
    std::mt19937 rng(11);
    Bytes input(60000);
    for (auto &b : input)
        b = static_cast<std::uint8_t>(rng());
    const std::size_t chunk = 1000, seam = 1 + 45 * chunk, d = 40000;
    std::copy(input.begin() + (seam - 300 - d), input.begin() + (seam - 1 - d), input.begin() + (seam - 300));
    input[seam - 1] = static_cast<std::uint8_t>(input[seam - 1 - d] ^ 0x55);
    input[seam] = input[seam - d];
    input[seam + 1] = input[seam + 1 - d];
    input[seam + 2] = static_cast<std::uint8_t>(input[seam + 2 - d] ^ 0x55);
    const Bytes stream = compress_with(input, level9_like(chunk, 1));
    ASSERT_EQ(unpack_all(stream, input.size()), input);
    EXPECT_EQ(compress_with(input, level9_like(chunk, 3)), stream);
    const Trace t = trace_stream(stream);
    ASSERT_TRUE(t.ok);
    std::size_t pos = 1;
    bool repeat = false;
    for (const TracedToken &k : t.tokens) {
        repeat = repeat || (pos == seam && k.kind == TokenKind::RepeatMatch && k.distance == d);
        pos += k.length;
    }
    EXPECT_TRUE(repeat);
}

// Chunks shorter than the stretch parsed again around each seam, so that one stretch
// reaches into the next and the next starts where the one before ended; inputs with
// long copies, runs and periods across every seam. The stream decodes and is the same
// for any number of threads.
TEST(LzPipeline, StretchesAcrossShortChunksRoundTrip)
{
    Bytes periodic;
    for (std::size_t i = 0; i < 40000; ++i)
        periodic.push_back(static_cast<std::uint8_t>(i % 97 < 60 ? "seams!"[i % 6] : i * 7 % 251));
    const Bytes inputs[] = {planted_copies(3, 60000, 20000, 400, 8), planted_copies(4, 30000, 3000, 60, 3),
                            periodic};
    for (std::size_t chunk : {97u, 300u, 511u, 700u, 4096u})
        for (const Bytes &input : inputs) {
            const Bytes stream = compress_with(input, level9_like(chunk, 1));
            ASSERT_EQ(unpack_all(stream, input.size()), input) << "chunk " << chunk;
            EXPECT_EQ(compress_with(input, level9_like(chunk, 4)), stream) << "chunk " << chunk;
        }
}

// Small inputs get chunks of about an eighth of their size, at least 4 KiB and at most the
// level's, so that several workers share them; they depend on the size only.
TEST(LzPipeline, SmallInputsGetSmallerChunks)
{
    struct Case {
        std::size_t size, level_chunk, chunk;
    } cases[] = {
        {1, 16384, 4096},      {26494, 16384, 4096}, {35149, 16384, 5120}, {100000, 16384, 13312},
        {131072, 16384, 16384}, {5000000, 16384, 16384}, {30000, 1000, 1000}, {900000, 65536, 65536},
    };
    for (const Case &c : cases) {
        PipelineParams p{};
        p.chunk_size = c.level_chunk;
        EXPECT_EQ(chunk_positions(c.size, p), c.chunk) << c.size;
    }
}

// A chunk's border moves to the end of a long copy that runs over it, when that end lies
// within half a chunk; short copies, and copies that run on too far, leave it where it is. Random bytes, with one earlier piece copied over
// the first border (4,097) and another over the third (12,289).
TEST(LzPipeline, ChunkEndsMoveToTheEndOfALongCopyOverABorder)
{
    struct Case {
        std::size_t copy_at, length;  // the copy over the first border
        std::size_t first_end;
    } cases[] = {
        {3800, 800, 4600},   // ends 503 past the border
        {2950, 2800, 5750},  // starts far before it
        {4060, 60, 4097},    // short
        {3800, 2400, 4097},  // ends 2,103 past the border, beyond half a chunk
        {4080, 300, 4380},   // mostly after the border
    };
    for (const Case &c : cases) {
        std::mt19937 rng(11);
        std::vector<std::uint8_t> d(20000);
        for (auto &b : d)
            b = static_cast<std::uint8_t>(rng());
        std::copy_n(d.begin() + 100, c.length, d.begin() + c.copy_at);
        std::copy_n(d.begin() + 5000, 1000, d.begin() + 11800);  // over 12,289, to 12,800
        const std::vector<std::size_t> ends = chunk_ends(d.data(), 0, 1, d.size(), 4096);
        const std::vector<std::size_t> want = {c.first_end, 8193, 12800, 16385, 20000};
        EXPECT_EQ(ends, want) << c.copy_at << " " << c.length;
    }
    // A copy that runs up to the block's end joins the last two chunks.
    std::vector<std::uint8_t> d(9000, 7);
    std::mt19937 rng(3);
    for (std::size_t i = 0; i < 8000; ++i)
        d[i] = static_cast<std::uint8_t>(rng());
    std::copy_n(d.begin() + 10, 1000, d.begin() + 8000);
    EXPECT_EQ(chunk_ends(d.data(), 0, 1, d.size(), 4096), (std::vector<std::size_t>{4097, 9000}));
}

// From 1 MB on, where the memory bound holds few workers at level 9's 8 KiB chunks, the
// chunks are halved, never under 4 KiB; below 1 MB, and where enough workers fit, they
// stay.
TEST(LzPipeline, InputsJustOverTheMemoryBoundGetHalfChunks)
{
    struct Case {
        std::size_t size, level_chunk, chunk;
    } cases[] = {
        {999999, 8192, 8192},   {1000000, 8192, 4096}, {1450000, 8192, 4096},
        {1600000, 8192, 8192},  {5000000, 8192, 8192}, {1000000, 4096, 4096},
    };
    for (const Case &c : cases) {
        PipelineParams p{};
        p.parse = {32, 1023, true, 16, 8};
        p.chunk_size = c.level_chunk;
        EXPECT_EQ(chunk_positions(c.size, p), c.chunk) << c.size;
    }
    PipelineParams p{};
    p.parse = {32, 1023, true, 16, 8};
    p.chunk_size = 8192;
    p.threads = 16;
    EXPECT_GE(parse_workers(1000000, p), 4u);
}

// A copy from 3,200 back runs from 3,400 over the seam at 4,097 and ends 60 bytes after
// it, with more than the stretch's reach before the seam. Those 60 bytes are also found
// 300 back, which costs fewer bits as a new match, so the next chunk, starting without a
// last distance, takes that; a later copy from 1,000 back, inside the stretch's reach,
// sets the distance the tokens after it expect. Only a stretch that starts inside the
// long match sees that its distance goes on as a repeat, so that one match runs over the
// seam, as an input of one chunk codes it.
TEST(LzPipeline, MatchOverASeamGoesOnAsItsRepeat)
{
    std::mt19937 rng(3);
    Bytes input(12000);
    for (auto &b : input)
        b = static_cast<std::uint8_t>(rng());
    const std::size_t seam = 4097;
    auto copy = [&](std::size_t at, std::size_t distance, std::size_t length) {
        for (std::size_t p = at; p < at + length; ++p)
            input[p] = input[p - distance];
    };
    copy(seam - 3200, 300, 60);  // so that seam..seam+60 is found 300 back as well
    copy(3400, 3200, seam + 60 - 3400);
    copy(4170, 1000, 20);
    for (unsigned threads : {1u, 3u}) {
        const Bytes stream = compress_with(input, level9_like(4096, threads));
        ASSERT_EQ(unpack_all(stream, input.size()), input);
        const Trace t = trace_stream(stream);
        ASSERT_TRUE(t.ok);
        std::size_t pos = 1;
        bool over = false;
        for (const TracedToken &k : t.tokens) {
            over = over || (pos < seam && pos + k.length > seam);
            pos += k.length;
        }
        EXPECT_TRUE(over) << threads << " threads";
    }
}

// The tokens go to the sink on a thread of their own when there are workers: a sink that
// fails there ends the whole parse with its error, neither a hang nor a lost exception,
// whether it fails on the first chunk, later, or on the one before the last (49 chunks of
// 4 KiB), once every chunk has been handed out, with one thread or several.
TEST(LzPipeline, ASinkThatFailsEndsTheParseWithItsError)
{
    const Bytes input = planted_copies(9, 200000, 20000, 300, 8);
    for (unsigned threads : {1u, 3u, 8u})
        for (std::size_t fail_at : {0u, 5u, 47u}) {
            std::size_t parts = 0;
            auto sink = [&](std::vector<Token> &) {
                if (parts++ == fail_at)
                    throw std::runtime_error("sink failed");
            };
            EXPECT_THROW(parse_pipeline(input.data(), input.size(), level9_like(4096, threads), sink, nullptr),
                         std::runtime_error)
                << threads << " threads, failing at part " << fail_at;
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
        const Bytes stream = compress_with(input, p);
        ASSERT_EQ(unpack_all(stream, input.size()), input);
        Trace t = trace_stream(stream);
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

}  // namespace
}  // namespace quorvel::lz
