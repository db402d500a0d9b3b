// Second and third stages of the optimal parse: a forward pass over one chunk of positions
// that keeps, per position, the cheapest ways to arrive there with different last
// distances (the repeat match makes the cost of what follows depend on it), then the
// backward walk that reads the chosen tokens off the cheapest arrival at the chunk's end.
#ifndef QUORVEL_TOOL_LZ_OPTIMAL_H
#define QUORVEL_TOOL_LZ_OPTIMAL_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "match_finder.h"
#include "tokens.h"

namespace quorvel::lz {

struct ParseParams {
    unsigned arrivals;          // ways to arrive kept per position, each with its own last distance
    std::uint32_t nice_length;  // a match at least this long is taken as it is, without weighing
    bool hand_back;             // run a first pass that hands distances back for repeat matches
    unsigned occurrence_depth;  // earlier occurrences per position the first pass hands back
    // Arrivals the first pass keeps per position (0: as many as the second). It only has
    // to find the distances worth handing back, and the cheapest few arrivals find them.
    unsigned hand_back_arrivals = 0;
    // Whether the first pass also hands a distance back to where its copy starts, and to
    // the two positions after, where it copies the bytes before the match that set an
    // arrival's last distance (three times the entries there).
    bool copy_starts = false;
};

// The matches of the positions [begin, end): those of position p are
// matches[offsets[p - begin] .. offsets[p - begin + 1]), longest first.
struct ChunkMatches {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<std::uint32_t> offsets;
    std::vector<Match> matches;
    // The window's occurrences, shared by its chunks; null: none are handed back.
    std::shared_ptr<const OccurrenceChain> occurrences;
    // The last distance at `begin` (0: none yet), and the one the parse must leave at
    // `end` (0: any). Where no way to arrive at `end` leaves it, the parse gives no tokens.
    std::uint32_t initial_rep = 0;
    std::uint32_t final_rep = 0;
};

// One way to arrive at a position, besides its cost: the token that led there and what
// it leaves behind.
// No member has a default: the arrival table is allocated, never cleared (only the slots a
// token reached are read), so that its pages are written once, by the parse.
struct Arrival {
    static constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;
    Arrival() = default;
    Arrival(std::uint32_t rep, std::uint32_t rep_pos, std::uint32_t copy_pos, std::uint32_t length,
            std::uint32_t from, TokenKind kind)
        : rep(rep), rep_pos(rep_pos), copy_pos(copy_pos), length(length), from(from), kind(kind)
    {
    }
    std::uint32_t rep;       // last distance after the token; 0 = none yet
    std::uint32_t rep_pos;   // where the match that set `rep` started
    std::uint32_t copy_pos;  // where the latest match or repeat at `rep` started
    // Length, kind and slot share a word: 16 bytes an arrival instead of 20, a sixth of a
    // worker's table. Chunks are therefore shorter than 2^21 positions (kMaxChunk).
    std::uint32_t length : 21;  // length of the token that arrived here
    std::uint32_t from : 8;     // arrival slot at the token's start
    TokenKind kind : 3;
    static constexpr std::size_t kMaxChunk = (std::size_t{1} << 21) - 1;
};

// A distance handed back to an earlier position of the chunk by the first pass. The
// heaviest chunks of a DLL hand back 600,000 of these: 8 bytes each, not 12.
struct HandedBack {
    static constexpr std::uint32_t kMaxLength = (1u << 11) - 1;  // nice lengths stay below
    static constexpr std::uint32_t kMaxOffset = (1u << 20) - 1;  // chunks of hand-back levels stay below
    std::uint32_t distance;
    std::uint32_t offset : 20;  // the position, from the chunk's start
    std::uint32_t length : 11;
    // Offered at its full length only: a copy whose point is the repeat after it.
    std::uint32_t full_only : 1;
};

// Lets only so many parses at once hand back more distances than a worker's plan counts:
// the few heavy chunks of a DLL hand back ten times the average, and several at once
// took an input past the memory bound. A parse that would waits for one of the others to
// end.
class HeavyGate {
public:
    explicit HeavyGate(unsigned at_once) : free_(at_once) {}
    void enter()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return free_ > 0; });
        --free_;
    }
    void leave()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++free_;
        }
        changed_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned free_;
};

// Working memory of the parse, kept by a worker from one chunk to the next so that each
// chunk does not fault in fresh pages. The costs of a position's arrivals lie apart from
// the rest, in one cache line, since most offers are turned away on the costs alone.
struct ParseScratch {
    // The pool's gate for heavy chunks (null: none).
    HeavyGate *heavy_gate = nullptr;
    std::vector<std::uint32_t> costs;
    std::unique_ptr<Arrival[]> arrivals;
    std::size_t arrival_capacity = 0;
    std::vector<std::uint32_t> history_begin;
    std::vector<std::uint32_t> history;
    std::vector<HandedBack> handed_back;
    std::vector<std::uint32_t> last_handed;
    std::vector<std::uint32_t> bucket_begin;
    std::vector<std::uint32_t> bucket_fill;
};

// Bytes of scratch the parse of a chunk of `chunk` positions takes, for planning how many
// chunks may be parsed at once.
std::size_t parse_scratch_bytes(const ParseParams &params, std::size_t chunk);

// Sizes `scratch` for the parse of chunks of `chunk` positions as the parse sizes it at its
// first chunk, and as the plan counts its history, and writes it once so that its pages
// are in: for a worker that waits for its first chunk while the window is built (a small
// input), which would otherwise fault them in during its parse, all workers at the same
// moment. Where a chunk needs more, the parse grows the tables itself.
void prepare_scratch(ParseScratch &scratch, const ParseParams &params, std::size_t chunk);

// Parses data[m.begin .. m.end) (earlier bytes of data are history that matches and
// single-byte tokens may reach), from and to the last distances that m names.
std::vector<Token> parse_optimal(const std::uint8_t *data, const ChunkMatches &m,
                                 const ParseParams &params, ParseScratch &scratch);

}  // namespace quorvel::lz

#endif
