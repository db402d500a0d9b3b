// The seams between the parse's chunks: each chunk is parsed apart, and the stretch around
// each seam is parsed again across it, in chunk order, from the state the stream really
// has there.
#ifndef QUORVEL_TOOL_LZ_SEAMS_H
#define QUORVEL_TOOL_LZ_SEAMS_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "optimal.h"
#include "tokens.h"

namespace quorvel::lz {

// Positions on each side of a seam that are parsed again across it.
constexpr std::size_t kSeamReach = 128;

// The match lists of a chunk's first and last kSeamReach positions, kept for its seams.
struct ChunkEdges {
    std::size_t begin = 0, end = 0;
    std::vector<std::uint32_t> head_offsets, tail_offsets;
    std::vector<Match> head, tail;
    std::shared_ptr<const OccurrenceChain> occurrences;
};

// The edges of the chunk [m.begin, m.end).
ChunkEdges edges_of(const ChunkMatches &m);

// Where a stretch starts and ends, and what it starts and ends with.
struct Stretch {
    std::size_t i = 0, j = 0;   // the first tokens of the previous and next chunk after it
    std::size_t start = 0, end = 0;
    std::uint32_t rep = 0, rep_before = 0, final_rep = 0;
    bool known_rep = false;     // a token in the previous chunk set `rep`
};

// A stretch parsed ahead, from the chunks' tokens as they came.
struct Ahead {
    Stretch at;
    bool parsed = false;
    std::vector<Token> tokens;
};

// The stretch of the seam between two chunks, parsed from their tokens as they came
// (it holds only where those tokens themselves set the last distance at its start).
Ahead parse_ahead(const std::uint8_t *data, const ParseParams &params, std::vector<Token> &prev,
                  std::vector<Token> &next, const ChunkEdges &before, const ChunkEdges &after, ParseScratch &scratch);

// A parsed chunk: its tokens and the edges of its match lists, for its seams.
struct Part {
    std::vector<Token> tokens;
    ChunkEdges edges;
    Ahead seam_before;  // the stretch of the seam before this chunk, if parsed ahead
};

// Chunks are parsed apart, each from no last distance and with its matches cut at its
// end. Once a chunk and the one after it are both done, the stretch around their seam
// (from the first token boundary kSeamReach before it to the last one kSeamReach after
// it) is parsed again from the last distance that the stream really has there, its
// matches running across the seam, and ending with the last distance that the tokens
// after the stretch expect, if they use it before their next match. The new stretch is kept where it costs fewer bits. Both
// chunks' tokens and the lists are fixed by the input, so the stream still is too.
class SeamJoiner {
public:
    SeamJoiner(const std::uint8_t *data, const ParseParams &params,
               const std::function<void(std::vector<Token> &)> &sink);

    // The next chunks' tokens, in order. The edges kept are those of the chunk before
    // (held back until now) and of the later ones. Where several chunks came in at once,
    // the stretches of their seams but the first are parsed ahead on threads of their own
    // while the first is joined here (a small input's chunks tend to finish together, and
    // its seams took a fifth of its time one after another); each join then takes the
    // stretch parsed ahead if it starts from the same state, else parses its own.
    void add(std::vector<Part> &parts);

    // Hands on the last chunk held.
    void finish() { release(previous_); }

private:
    void add(std::vector<Token> &tokens, Ahead &ahead);

    void release(std::vector<Token> &tokens);

    struct Span {
        const Token *begin, *end;
    };

    // Bits of the tokens from a last distance of `rep` on, as the reducer will write them.
    static std::uint64_t bits_from(std::uint32_t rep, std::initializer_list<Span> spans);

    // Returns where the tokens left in `next` start.
    std::size_t join(const ChunkEdges &before, const ChunkEdges &after, std::vector<Token> &next, Ahead &ahead);

    const std::uint8_t *data_;
    ParseParams params_;
    const std::function<void(std::vector<Token> &)> &sink_;
    ParseScratch scratch_;
    std::vector<std::unique_ptr<ParseScratch>> spare_;  // for the stretches parsed ahead
    std::deque<ChunkEdges> edges_;
    bool holding_ = false;
    std::size_t held_begin_ = 0;  // where previous_ starts
    std::vector<Token> previous_;
    std::uint32_t last_ = 0;
};

}  // namespace quorvel::lz

#endif
