// The fast levels' parse on segments, on any number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "greedy.h"
#include "lz_test_support.h"
#include "tokens.h"

namespace quorvel::lz {
namespace {

using namespace test;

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

}  // namespace
}  // namespace quorvel::lz
