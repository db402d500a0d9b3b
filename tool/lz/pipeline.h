// The optimal parser's driver: cuts the input into windows for the match finder and into
// chunks for the parse, and runs the parses of several chunks at once.
#ifndef QUORVEL_TOOL_LZ_PIPELINE_H
#define QUORVEL_TOOL_LZ_PIPELINE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "optimal.h"
#include "tokens.h"

namespace quorvel::lz {

// From this size on, the parse's memory is bounded per input byte (parse_workers); below
// it a fixed budget holds as many workers as a level's chunks keep busy.
constexpr std::size_t kLargeInput = 1000000;

struct PipelineParams {
    ParseParams parse;
    unsigned max_matches;      // matches kept per position
    // Positions per parse chunk (smaller on small inputs: chunk_positions). It depends on
    // the input's size only, never on the threads, since each seam changes the parse.
    std::size_t chunk_size;
    std::size_t window_size;   // bytes one match finder covers: history and the block it codes
    std::size_t history_size;  // bytes before a block (after the first) that its matches may reach
    unsigned threads;          // parse workers at most; they change the speed, never the output
};

// One match finder's window: bytes [begin, block_end), of which [block_begin, block_end)
// are coded and the rest is history.
struct Window {
    std::size_t begin;
    std::size_t block_begin;
    std::size_t block_end;
};

std::vector<Window> plan_windows(std::size_t size, const PipelineParams &params);

// Positions per parse chunk for an input of `size` bytes: the level's chunk, or about an
// eighth of a small input, at least 4 KiB, so that small inputs too are parsed by
// several workers at once.
std::size_t chunk_positions(std::size_t size, const PipelineParams &params);

// Where the chunks of the block [block, block_end) end, the last at block_end: about every
// `chunk` positions, but where a long copy runs over such a border (from anywhere after
// `from`), at the copy's end if that lies within half a chunk, so that one chunk parses the
// copy whole. By the bytes only, as every border.
std::vector<std::size_t> chunk_ends(const std::uint8_t *data, std::size_t from, std::size_t block,
                                    std::size_t block_end, std::size_t chunk);

// Workers for an input: as many as threads and chunks allow, within a memory budget that
// grows with the input. Only the speed depends on it: the chunks are cut the same way for
// any number of workers.
unsigned parse_workers(std::size_t size, const PipelineParams &params);

// Parses data[1..size) and hands the tokens to `sink` chunk by chunk, in order, as soon
// as each chunk and all before it are done (so that only the chunks in flight are held).
void parse_pipeline(const std::uint8_t *data, std::size_t size, const PipelineParams &params,
                    const std::function<void(std::vector<Token> &)> &sink,
                    const std::function<void(std::size_t)> &progress);

}  // namespace quorvel::lz

#endif
