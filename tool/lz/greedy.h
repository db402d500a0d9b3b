// Fast parsers: greedy or one-step lazy choice over hash-chain matches.
//
// The input is cut into segments of a fixed size, each parsed on its own with the bytes
// before it (up to history_size) as history its matches may reach, so that segments run
// on several threads at once while the tokens stay the same for any number of threads.
#ifndef QUORVEL_TOOL_LZ_GREEDY_H
#define QUORVEL_TOOL_LZ_GREEDY_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tokens.h"

namespace quorvel::lz {

struct GreedyParams {
    unsigned chain_depth;      // candidates tried per position
    bool lazy;                 // also try the next position before taking a match
    std::size_t segment_size;  // positions parsed as one piece: fixed, since each seam changes the parse
    std::size_t history_size;  // bytes before a segment that its matches may reach
    unsigned threads;          // segments parsed at once; they change the speed, never the tokens
};

// Parses data[1..size) (position 0 is the stream's first byte) and hands the tokens to
// `sink` segment by segment, in order, as soon as each segment and all before it are done.
void parse_greedy(const std::uint8_t *data, std::size_t size, const GreedyParams &params,
                  const std::function<void(std::vector<Token> &)> &sink,
                  const std::function<void(std::size_t)> &progress);

}  // namespace quorvel::lz

#endif
