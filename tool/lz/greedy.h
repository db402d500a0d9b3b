// Fast parsers: greedy or one-step lazy choice over hash-chain matches.
#ifndef QUORVEL_TOOL_LZ_GREEDY_H
#define QUORVEL_TOOL_LZ_GREEDY_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tokens.h"

namespace quorvel::lz {

struct GreedyParams {
    unsigned chain_depth;  // candidates tried per position
    bool lazy;             // also try the next position before taking a match
};

std::vector<Token> parse_greedy(const std::uint8_t *data, std::size_t size,
                                const GreedyParams &params,
                                const std::function<void(std::size_t)> &progress);

}  // namespace quorvel::lz

#endif
