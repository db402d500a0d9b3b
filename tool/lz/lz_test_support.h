// What the codec's tests share: a second reading of the stream that records its tokens,
// the round trip through the stub's decoder, and inputs built to exercise the parsers.
#ifndef QUORVEL_TOOL_LZ_LZ_TEST_SUPPORT_H
#define QUORVEL_TOOL_LZ_LZ_TEST_SUPPORT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tokens.h"

namespace quorvel::lz::test {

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

// The tokens of `stream` as the grammar reads them; ok only when the stream ends cleanly.
Trace trace_stream(const Bytes &stream);

// The stub's decoder on `stream`, into a buffer one byte larger than `size`; empty when
// it reports damage.
Bytes unpack_all(const Bytes &stream, std::size_t size);

// Compresses, checks that both the stub's decoder and the tracing decoder give the input
// back, and returns the trace.
Trace round_trip(const Bytes &input, int level, const std::string &what);

Bytes hex(std::initializer_list<int> v);

// How many tokens of each kind, of each long-match distance range, and of the special
// cases that a trace holds.
struct KindCount {
    std::array<std::size_t, 5> by_kind{};
    std::size_t long_near = 0, long_mid = 0, long_far = 0, long_farthest = 0;
    std::size_t zero_single = 0, repeat_after_match = 0;
};

KindCount count_kinds(const Trace &t);

// Runs of bytes from a small alphabet with copies from up to max_distance back planted
// between them.
Bytes planted_copies(unsigned seed, std::size_t size, std::size_t max_distance, unsigned max_copy,
                     unsigned alphabet);

}  // namespace quorvel::lz::test

#endif
