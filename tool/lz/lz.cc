#include "lz.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <thread>

#include "greedy.h"
#include "pipeline.h"
#include "reduce.h"
#include "tokens.h"

namespace quorvel::lz {
namespace {

// One thread per processor this process may run on: a container or `taskset` may allow
// fewer than the machine has, and the threads past those only wait for a core (4 of 15
// processors: wizard-llama.bmp 0.94 times the wall time with 4 threads instead of 15,
// msvcrt.dll 0.92).
unsigned processors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Chain depths of the fast levels: each step roughly doubles the time; deeper chains
// cost more time than the optimal levels for less gain.
constexpr unsigned kChainDepth[] = {0, 8, 16, 32, 64};
constexpr int kMaxGreedyLevel = 4;
// Segments of the fast levels, each with the mebibyte before it as history: big enough
// that the seams cost little (0.0x % on the corpus), small enough that a segment's hash
// chains stay in the cache and that several threads share an input of a few MiB.
constexpr std::size_t kGreedySegment = std::size_t{1} << 20;
constexpr std::size_t kGreedyHistory = std::size_t{1} << 20;

GreedyParams greedy_params(int level, unsigned threads)
{
    return {kChainDepth[level], level > 1, kGreedySegment, kGreedyHistory, threads};
}

// The optimal levels. The first pass that hands distances back gains about 0.9 % and
// doubles the parse time; a shorter nice length trades a little size on images for speed.
// That first pass needs fewer arrivals than the second: it only looks for distances to
// hand back, and those come from the cheapest arrivals. 8 there instead of 16 (level 9)
// or 12 (level 8) change the corpus by -4 and -2 bytes and save part of its time; 4 or 6
// cost bytes, and so they do at level 7. Level 9 keeps 32 in the second pass: the paths
// through the last slots mostly carry an older distance through a few literals to a
// repeat. 20 saved 525 bytes on the corpus against 16, for 1.06 to 1.10 times the wall
// time with every thread; 32 save 444 more than 20 (24: 233), all on the DLLs (5 to 47
// bytes on each of six DLLs we had not seen; texts and bitmaps unchanged), for about 1.04
// times the instructions on a DLL and under 1.01 on the rest. Its nice length of 1,023
// rather than 1,024 gives the same streams, but a ring of arrivals of 1,024 positions
// instead of 2,048 (a power of two above the nice length), so that a worker with 32 slots
// holds about what one with 20 did, and as many workers fit the memory plan: the same
// wall time. Level 8's 511 halves its ring the same way; at level 7 a nice length of 255
// would take every match the finder caps at 255 whole (the corpus 186 bytes larger).
//
// Chunks have a fixed size per level, whatever the number of threads, so that the same
// input gives the same stream on every machine (small inputs get smaller ones, by their
// size alone: chunk_positions). Each seam cost about a byte (a fresh start without a last
// distance, matches cut at the end) before the stretch around it was parsed again; now
// 8 KiB chunks cost 47 bytes on the corpus's DLLs against 16 KiB ones (0.003 %), and a
// worker holds 2.9 MiB at level 9 instead of 4.5, so that inputs of 1 to 3 MB, whose
// workers the memory bound counts, get nearly twice as many: 0.70 to 0.86 times the wall
// time on comctl32, msvcrt.dll and the first 1,000,000 bytes of msvcrt.dll. The fewer
// arrivals of levels 5 and 6 fit 64 KiB chunks in the same room.
//
// From 128 KiB to 1 MB, where no bound per input byte holds the workers, level 9 keeps 64
// slots: on the corpus files and 30 others of an installer's kinds under 1 MB (DLLs,
// texts, bitmaps), 98 bytes less than 32 (riched20 18, the other DLLs 1 to 16 each; texts
// and bitmaps the same but one byte), for 1.005 to 1.008 times the instructions; the
// budget of those inputs holds as many workers as before. Under 128 KiB they saved 14 of
// those bytes, but each worker's larger ring is written for a chunk or two: 1.06 times the
// cpu time on wizard-llama.bmp. From 1 MB on the 64 slots took workers from the memory
// bound: 1.12 times the wall time on msvcrt.dll, 1.28 on its first 1,000,000 bytes.
constexpr std::size_t kManySlotsFrom = std::size_t{128} << 10;
constexpr std::size_t kKiB = 1024;
struct OptimalLevel {
    unsigned arrivals;
    unsigned hand_back_arrivals;  // in the first pass; 0: as many
    std::uint32_t nice_length;
    bool hand_back;
    std::size_t chunk_size;
    unsigned mid_input_arrivals;  // from kManySlotsFrom to kLargeInput; 0: as many
};
constexpr OptimalLevel kOptimalLevels[] = {
    {2, 0, 128, false, 64 * kKiB, 0},    // 5
    {4, 0, 256, false, 64 * kKiB, 0},    // 6
    {8, 0, 256, true, 8 * kKiB, 0},      // 7
    {12, 8, 511, true, 8 * kKiB, 0},     // 8
    {32, 8, 1023, true, 8 * kKiB, 64},   // 9
};
constexpr int kMinOptimalLevel = 5;
// Earlier occurrences of a position's first bytes that the first pass hands back with
// the distances of its matches: 16 gain 0.2 % on the corpus, 32 no more.
constexpr unsigned kOccurrenceDepth = 16;

// Set by give_back_freed_memory: the process lets this library tune the C library's heap.
bool heap_tuned = false;
constexpr int kGivenBackFrom = 256 << 10;

// Inputs up to this size keep their freed blocks in the heap, for the parse's few
// milliseconds (HeldHeap).
constexpr std::size_t kHeldHeapInput = std::size_t{128} << 10;

// While a small input is parsed, blocks of any size are carved from each thread's heap,
// which grows 4 MiB at a time and is never trimmed, instead of each block of 256 KiB or
// more being mapped from the system and unmapped when freed. On a small input each
// worker allocates its scratch once, all of them at the same moment: every map, unmap or
// growth of the memory map holds the process's map for writing, which stalls the page
// faults of every other thread (in a test program, seven threads each writing 1.2 MB in
// four mapped blocks took 3 to 6 ms each, in one block 1.5), and every unmap flushes
// every core's view of it. The room stays in the heap once the parse is done, where the next small
// input reuses it; a large input's blocks are mapped and given back as before.
class HeldHeap {
public:
    explicit HeldHeap(bool hold) : hold_(hold && heap_tuned)
    {
        if (!hold_)
            return;
        mallopt(M_MMAP_THRESHOLD, kHeldMapThreshold);
        mallopt(M_TOP_PAD, kHeldTopPad);
        mallopt(M_TRIM_THRESHOLD, kHeldTrimThreshold);
    }
    ~HeldHeap()
    {
        if (!hold_)
            return;
        mallopt(M_MMAP_THRESHOLD, kGivenBackFrom);
        mallopt(M_TOP_PAD, kDefaultTopPad);
        mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
    }
    HeldHeap(const HeldHeap &) = delete;
    HeldHeap &operator=(const HeldHeap &) = delete;

private:
    // A block this large is still mapped: none of a small input's is.
    static constexpr int kHeldMapThreshold = 32 << 20;
    static constexpr int kHeldTopPad = 4 << 20;
    static constexpr int kHeldTrimThreshold = 64 << 20;
    // The C library's defaults (mallopt(3)).
    static constexpr int kDefaultTopPad = 128 << 10;
    static constexpr int kDefaultTrimThreshold = 128 << 10;
    const bool hold_;
};

PipelineParams optimal_params(int level, unsigned threads, std::size_t size)
{
    const OptimalLevel &l = kOptimalLevels[level - kMinOptimalLevel];
    PipelineParams p;
    const bool mid = size >= kManySlotsFrom && size < kLargeInput;
    const unsigned arrivals = mid && l.mid_input_arrivals != 0 ? l.mid_input_arrivals : l.arrivals;
    p.parse = {arrivals, l.nice_length, l.hand_back, l.hand_back ? kOccurrenceDepth : 0, l.hand_back_arrivals};
    // Copies handed back from their start only under 1 MB: their entries are not in the
    // workers' plan, which the bound per input byte holds from 1 MB on, and there they
    // took msvcrt.dll's peak from 29.6 to 32.7 bytes per input byte, for 29 bytes of its
    // 922,657 (m1m.bin: 14 of 358,948).
    p.parse.copy_starts = size < kLargeInput;
    // The longest matches come first; a position rarely has more, and each costs an
    // offer per length it adds.
    p.max_matches = 64;
    p.chunk_size = l.chunk_size;
    // Windows of the match finder: the first 16 MiB in one, then blocks of 8 MiB, each
    // with the 8 MiB before it as history. That keeps a finder near 300 MiB for any input
    // and loses nothing measurable on installers, whose files rarely repeat each other
    // from further away.
    p.window_size = std::size_t{16} << 20;
    static_assert((std::size_t{16} << 20) <= MatchFinder::kMaxWindow);
    p.history_size = std::size_t{8} << 20;
    p.threads = threads;
    return p;
}

}  // namespace

std::vector<std::uint8_t> compress(const std::uint8_t *data, std::size_t size,
                                   const Options &options)
{
    if (size == 0)
        throw std::invalid_argument("lz: nothing to compress (the stream carries at least one byte)");
    if (size > kMaxInputSize)
        throw std::length_error("lz: input of " + std::to_string(size) +
                                " bytes is larger than the decoder can report");
    if (options.level < 1 || options.level > 9)
        throw std::invalid_argument("lz: level " + std::to_string(options.level) +
                                    " is outside 1..9");
    auto progress = [&](std::size_t done) {
        if (options.progress)
            options.progress(done, size);
    };
    const unsigned threads =
        options.threads != 0 ? options.threads : processors();
    std::vector<std::uint8_t> out;
    StreamEncoder encoder(data, size);
    TokenReducer reducer([&](const Token &t) { encoder.add(t); });
    auto sink = [&](std::vector<Token> &part) {
        for (const Token &t : part)
            reducer.push(t);
    };
    if (options.level <= kMaxGreedyLevel)
        parse_greedy(data, size, greedy_params(options.level, threads), sink, progress);
    else {
        HeldHeap held(size <= kHeldHeapInput);
        parse_pipeline(data, size, optimal_params(options.level, threads, size), sink, progress);
    }
    reducer.finish();
    out = encoder.finish();
    progress(size);
    return out;
}

void give_back_freed_memory()
{
    heap_tuned = true;
    mallopt(M_MMAP_THRESHOLD, kGivenBackFrom);
}

}  // namespace quorvel::lz
