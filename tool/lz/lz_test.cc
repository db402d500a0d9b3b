// compress() as the tool calls it: its refusals, its progress, every token kind, planted
// copies, random and periodic inputs, the same bytes on any number of threads, the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "lz.h"
#include "lz_test_support.h"
#include "stream_writer.h"
#include "tokens.h"

namespace quorvel::lz {
namespace {

using namespace test;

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

// Six bytes that occur twice before, then one other byte and two bytes that follow the
// farther occurrence after one byte too (or two other bytes and three that follow it after
// two), and, nearer, places where no repeat can take those (more than the occurrences
// walked back from them): the optimal parse copies the six from the farther one, 2 bits
// dearer, and takes the rest up again as a repeat match after the literals, 8 bits
// cheaper than a long match from nearer. Crowded: the first three bytes occur nearer so
// often that only the positions after the six's first find the farther copy. Three: the
// copy is only those three bytes, crowded nearer more often than the walk's usual depth
// but less than its depth where three bytes are the longest match. Deep: the whole six
// planted nearer more often than any walk goes back, without the bytes after them, so that
// only their place around the byte between (the same bytes before and after it) finds the
// farther copy. Deep across two: the same with two bytes between, the first of which
// differs, all within one chunk (the places around two bytes are looked for only there).
TEST(LzCompress, TakesTheFartherCopyThatARepeatTakesUpAfterALiteralOrTwo)
{
    struct Case {
        Bytes between[3];  // after the six: at the farther occurrence, the nearer, here
        Bytes tail;
        bool crowded;  // the first three of the copy planted nearer, more often than walked
        std::size_t copied;  // bytes of the six that are copied
        bool deep = false;   // the whole six planted nearer, 60 times, instead of the tail
        bool near = false;   // everything closer together: one chunk holds it
    };
    const Case cases[] = {
        {{{0x11}, {0x22}, {0x33}}, {0x6B, 0xF4}, false, 6},
        {{{0x11, 0x12}, {0x22, 0x23}, {0x33, 0x34}}, {0x6B, 0xF4, 0x0E}, false, 6},
        {{{0x11}, {0x22}, {0x33}}, {0x6B, 0xF4}, true, 6},
        {{{0x11}, {0x22}, {0x33}}, {0x6B, 0xF4}, true, 3},
        {{{0x11}, {0x22}, {0x33}}, {0x6B, 0xF4}, false, 6, true},
        {{{0x11, 0x12}, {0x22, 0x23}, {0x33, 0x34}}, {0x6B, 0xF4}, false, 6, true, true},
    };
    const Bytes all_six = {0x51, 0xA2, 0x3C, 0xE7, 0x08, 0x9D};
    for (const Case &c : cases) {
        const Bytes six(all_six.begin(), all_six.begin() + c.copied);
        std::mt19937 rng(5);
        Bytes d;
        auto noise = [&](std::size_t n) {
            for (std::size_t i = 0; i < n; ++i)
                d.push_back(static_cast<std::uint8_t>(rng()));
        };
        auto put = [&](const Bytes &b) { d.insert(d.end(), b.begin(), b.end()); };
        auto six_and = [&](int k, bool tail) {
            put(six);
            put(c.between[k]);
            if (tail)
                put(c.tail);
        };
        noise(16);
        const std::size_t farther = d.size();
        six_and(0, true);
        noise(c.near ? 200 : 2000);
        six_and(1, false);
        const std::size_t spread = c.near ? 10 : 40;
        for (int i = 0; i < (c.deep ? 60 : 20); ++i) {
            noise(c.deep ? spread : 150);
            if (c.deep) {
                put(six);
                noise(spread);
                put(c.tail);
                continue;
            }
            put(c.tail);  // nearer, but 128 or more back: a long match of 14 bits
            if (c.crowded)
                put(Bytes(six.begin(), six.begin() + 3));
        }
        noise(150);
        const std::size_t here = d.size();
        six_and(2, true);
        noise(50);
        const std::uint32_t dist = static_cast<std::uint32_t>(here - farther);
        const std::size_t gap = c.between[2].size();
        for (int level : {7, 9}) {
            if (c.deep && level != 9)
                continue;  // the levels with fewer arrivals do not look for such copies
            const std::string what = std::to_string(c.copied) + " bytes, " + std::to_string(gap) + " literals" +
                                     (c.crowded ? ", crowded" : "") + (c.deep ? ", deep" : "") +
                                     (c.near ? ", near" : "") + ", level " +
                                     std::to_string(level);
            Trace t = round_trip(d, level, what);
            std::size_t pos = 1;  // the first byte has no token
            bool found = false;
            for (std::size_t i = 0; i + gap + 1 < t.tokens.size(); pos += t.tokens[i++].length)
                if (pos == here) {
                    found = t.tokens[i].kind == TokenKind::LongMatch && t.tokens[i].distance == dist &&
                            t.tokens[i].length == six.size();
                    for (std::size_t k = 1; k <= gap; ++k)
                        found = found && t.tokens[i + k].kind == TokenKind::Literal;
                    found = found && t.tokens[i + gap + 1].kind == TokenKind::RepeatMatch &&
                            t.tokens[i + gap + 1].length == c.tail.size();
                    break;
                }
            EXPECT_TRUE(found) << what;
        }
    }
}

// An arrival that carries a distance through literals to a repeat that no new match at
// that distance can code (two bytes from 1,280 on, three from 32,000 on) is kept while
// its excess over the cheapest arrival is below what the repeat saves against literals:
// here the literal path costs 11 and 20 bits more than a match over the same bytes, the
// most those repeats can make up, and wins by one bit.
TEST(LzCompress, KeepsTheArrivalForARepeatThatNoMatchCanCode)
{
    struct Case {
        std::uint32_t distance;
        Bytes between;  // after the copy; also planted 200 back, where a match codes them
        Bytes repeat;   // then copied from the same distance as the copy
    };
    const Case cases[] = {
        // 9 + 7 + 9 bits as a literal, a single byte and a literal; 14 as a match of 3
        {2000, {0x31, 0x31, 0x23}, {0x5C, 0x66}},
        // 36 bits as literals, 16 as a match of 4
        {40000, {0x31, 0x72, 0x23, 0x54}, {0x5C, 0x66, 0x0F}},
    };
    const Bytes copy = {0x41, 0x06, 0x17, 0x48, 0x29, 0x1A, 0x6B, 0x7C};
    for (const Case &c : cases) {
        std::mt19937 rng(7);
        Bytes d;
        auto noise = [&](std::size_t n) {
            for (std::size_t i = 0; i < n; ++i)
                d.push_back(static_cast<std::uint8_t>(rng() | 0x80));  // none of the planted values
        };
        auto put = [&](const Bytes &b) { d.insert(d.end(), b.begin(), b.end()); };
        noise(1000);
        const std::size_t source = d.size();
        put(copy);
        noise(c.between.size());
        put(c.repeat);
        noise(c.distance - copy.size() - c.between.size() - c.repeat.size() - 200 + copy.size());
        put(c.between);
        noise(200 - copy.size() - c.between.size());
        const std::size_t here = d.size();
        put(copy);
        put(c.between);
        const std::size_t repeat_at = d.size();
        put(c.repeat);
        noise(50);
        ASSERT_EQ(here - source, c.distance);
        for (int level = 5; level <= 9; ++level) {
            const std::string what = "distance " + std::to_string(c.distance) + ", level " + std::to_string(level);
            Trace t = round_trip(d, level, what);
            std::size_t pos = 1;  // the first byte has no token
            bool found = false;
            for (std::size_t i = 0; i < t.tokens.size() && pos <= repeat_at; pos += t.tokens[i++].length)
                if (pos == repeat_at)
                    found = t.tokens[i].kind == TokenKind::RepeatMatch && t.tokens[i].distance == c.distance &&
                            t.tokens[i].length == c.repeat.size();
            EXPECT_TRUE(found) << what;
        }
    }
}

// A copy of a run of period 3 and the bytes after it: at the copy's start every earlier
// piece of the run copies at least 255 bytes, the most the match finder tells apart, and
// the closest of them hides the farther copy, which only shows where the closer ones end.
// It is taken from its start, whole, past the nice length and past the longest a handed-
// back distance records.
TEST(LzCompress, TakesALongCopyFromItsStartWhereCloserOnesHideIt)
{
    for (std::size_t after : {600, 2100}) {
        std::mt19937 rng(11);
        Bytes d;
        auto noise = [&](std::size_t n) {
            for (std::size_t i = 0; i < n; ++i)
                d.push_back(static_cast<std::uint8_t>(rng() | 0x80));
        };
        noise(50);
        const std::size_t source = d.size();
        for (int i = 0; i < 200; ++i)
            d.insert(d.end(), {0x11, 0x22, 0x33});
        noise(after);
        const std::size_t copied = d.size() - source;
        noise(300);
        const std::size_t here = d.size();
        d.insert(d.end(), d.begin() + source, d.begin() + source + copied);
        noise(100);
        const std::uint32_t dist = static_cast<std::uint32_t>(here - source);
        for (int level : {7, 9}) {
            const std::string what = std::to_string(copied) + " bytes, level " + std::to_string(level);
            Trace t = round_trip(d, level, what);
            std::size_t pos = 1;  // the first byte has no token
            bool found = false;
            for (std::size_t i = 0; i < t.tokens.size() && pos <= here; pos += t.tokens[i++].length)
                if (pos == here)
                    found = t.tokens[i].kind == TokenKind::LongMatch && t.tokens[i].distance == dist &&
                            t.tokens[i].length == copied;
            EXPECT_TRUE(found) << what;
        }
    }
}

void append_noise(Bytes &d, std::mt19937 &rng, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        d.push_back(static_cast<std::uint8_t>(rng()));
}

// Whether the parse starts a long match of `length` from `distance` at `here`.
bool long_match_at(const Trace &t, std::size_t here, std::size_t distance, std::uint32_t length)
{
    std::size_t pos = 1;
    for (std::size_t i = 0; i < t.tokens.size() && pos <= here; pos += t.tokens[i++].length)
        if (pos == here)
            return t.tokens[i].kind == TokenKind::LongMatch && t.tokens[i].distance == distance &&
                   t.tokens[i].length == length;
    return false;
}

// A copy of 1,000 bytes whose pieces were copied closer too, each 300 bytes into the one
// before and over the 255 bytes the match finder tells apart: at every position of the
// copy a closer piece hides it, and past the last piece's reach of 255 bytes both end
// together. Its bytes come from four values, as an image's do, so that every three of
// them occur again within the occurrences that the hand-back walks (it found the copy
// when they were random). Only a deeper walk behind the closest copy finds it, at its
// start.
TEST(LzCompress, TakesAFartherCopyThatRunsLongerThanTheCloserOnesAtTheCap)
{
    std::mt19937 rng(7);
    Bytes d;
    auto noise = [&](std::size_t n) { append_noise(d, rng, n); };
    noise(50);
    const std::size_t source = d.size();
    for (int i = 0; i < 1000; ++i)
        d.push_back(static_cast<std::uint8_t>(rng() & 3));
    for (std::size_t from : {0, 300, 600}) {
        noise(50);
        d.insert(d.end(), d.begin() + source + from, d.begin() + source + std::min<std::size_t>(from + 600, 1000));
    }
    noise(100);
    const std::size_t here = d.size();
    d.insert(d.end(), d.begin() + source, d.begin() + source + 1000);
    noise(100);
    const Trace t = round_trip(d, 9, "pieces copied closer");
    EXPECT_TRUE(long_match_at(t, here, here - source, 1000));
}

// The same farther copy, behind a hundred closer ones that copy its first bytes and the
// byte where the closest one ends, but each differ at a byte of its own in the middle:
// the walk that compared every such candidate gave up before it reached the far one.
TEST(LzCompress, TakesAFarCopyBehindManyThatDifferOnlyInTheMiddle)
{
    std::mt19937 rng(5);
    Bytes d;
    auto noise = [&](std::size_t n) { append_noise(d, rng, n); };
    noise(50);
    const std::size_t source = d.size();
    noise(1000);
    auto copy_changed_at = [&](std::size_t at) {
        noise(20);
        const std::size_t start = d.size();
        d.insert(d.end(), d.begin() + source, d.begin() + source + 1000);
        d[start + at] ^= 1;
    };
    for (int i = 0; i < 100; ++i)
        copy_changed_at(200 + i);
    copy_changed_at(500);  // the closest, to which the match list's longest reaches
    noise(20);
    const std::size_t here = d.size();
    d.insert(d.end(), d.begin() + source, d.begin() + source + 1000);
    noise(100);
    const Trace t = round_trip(d, 9, "copies that differ in the middle");
    EXPECT_TRUE(long_match_at(t, here, here - source, 1000));
}

// A run of zeros after a byte, both copied from far back as a whole: that copy is longer
// than the nice length, but the run copies itself from two bytes on for longer still.
// The parse takes the run at distance 1 rather than the far copy that ends inside it.
TEST(LzCompress, TakesARunThatStartsJustAfterALongFarCopy)
{
    std::mt19937 rng(9);
    Bytes d;
    auto noise = [&](std::size_t n) { append_noise(d, rng, n); };
    noise(50);
    const std::size_t far = d.size();
    d.push_back(0x55);
    d.insert(d.end(), 1500, 0);
    noise(200);
    const std::size_t here = d.size();
    d.push_back(0x55);
    d.insert(d.end(), 3000, 0);
    noise(50);
    const Trace t = round_trip(d, 9, "a run after a far copy");
    bool far_copy = false, run = false;
    for (const auto &tok : t.tokens) {
        far_copy = far_copy || tok.distance == here - far;
        run = run || (tok.distance == 1 && tok.length >= 2990);
    }
    EXPECT_FALSE(far_copy);
    EXPECT_TRUE(run);
}

// A copy of 100 bytes sets a distance, two bytes follow that a short match codes
// cheaper than literals (and that sets a distance of its own), then 1,500 bytes copy
// from the first distance again: longer than the nice length, they are taken as a whole
// token, which is the repeat from the dearer way there, by literals, not a new match.
TEST(LzCompress, TakesALongCopyAsTheRepeatOfADearerArrival)
{
    std::mt19937 rng(17);
    Bytes d;
    auto noise = [&](std::size_t n) { append_noise(d, rng, n); };
    noise(50);
    const std::size_t source = d.size();
    noise(1700);
    noise(3000);
    const std::size_t here = d.size();
    d.insert(d.end(), d.begin() + source, d.begin() + source + 100);
    d.push_back(d[here + 100 - 62]);
    d.push_back(d[here + 101 - 62]);
    d.insert(d.end(), d.begin() + source + 102, d.begin() + source + 1602);
    noise(50);
    const Trace t = round_trip(d, 9, "a long copy after a short match");
    std::size_t pos = 1;
    bool repeat = false;
    for (std::size_t i = 0; i < t.tokens.size() && pos <= here + 102; pos += t.tokens[i++].length)
        if (pos == here + 102)
            repeat = t.tokens[i].kind == TokenKind::RepeatMatch && t.tokens[i].distance == here - source &&
                     t.tokens[i].length == 1500;
    EXPECT_TRUE(repeat);
}

// A row of an image copied 700 bytes back, every third byte different (a 24-bit bitmap's
// pixels with one colour changed): two-byte copies, each a literal apart. Its bytes come
// from sixteen values, so that every two of them occur closer than the row above, whose
// distance the match lists therefore miss. The parse takes that distance up from the
// row's first pairs on: a two-byte match, then a literal and a repeat, again and again.
TEST(LzCompress, TakesUpARowCopiedAcrossEveryThirdByteFromItsStart)
{
    std::mt19937 rng(4);
    Bytes d;
    auto noise = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            d.push_back(static_cast<std::uint8_t>(rng() & 15));
    };
    noise(1000);
    const std::size_t row = d.size();
    noise(700);
    const std::size_t here = d.size();
    for (std::size_t i = 0; i < 600; ++i) {
        std::uint8_t c = d[row + i];
        if (i % 3 == 2)
            c = static_cast<std::uint8_t>((c + 1 + rng() % 15) & 15);
        d.push_back(c);
    }
    noise(500);
    const Trace t = round_trip(d, 9, "a row across every third byte");
    std::size_t pos = 1, first = 0;
    for (std::size_t i = 0; i < t.tokens.size() && first == 0; pos += t.tokens[i++].length)
        if (pos >= here && t.tokens[i].kind == TokenKind::LongMatch && t.tokens[i].distance == here - row)
            first = pos;
    EXPECT_GE(first, here);
    EXPECT_LT(first, here + 8);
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
