#include "pipeline.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <thread>

#include "copied.h"
#include "match_finder.h"
#include "parse_pool.h"
#include "seams.h"

namespace quorvel::lz {
namespace {

// Memory for the parse workers: their scratch and the match lists of the chunks they hold
// or wait for. The process holds about 6 MiB before it reads its input (its code and
// libraries), then about 15 bytes per input byte: the input, the output, the match
// finder's nodes (4) and chain of occurrences (4), and its leaf table (4, given back as it
// is walked). From 1 MB on, the workers get 16 bytes per input byte less those 6 MiB, so
// that the whole stays under 32 bytes per input byte at any thread count (at level 9,
// 8 KiB chunks, 32 slots: comctl32 six workers, msvcrt.dll thirteen, 1 MB three; 28.8
// bytes per byte at most on msvcrt.dll, 23.7 on 1 MB of it; with 16 KiB chunks nine
// workers had reached 32.1 on msvcrt.dll). Smaller inputs may take 30 MiB, room for eight
// workers at level 9 (with the 64 slots it keeps from 128 KiB), whatever their size: fewer
// would leave cores idle on the typical installer's files and make them slower than xz
// -9e, for a footprint that no machine notices.
constexpr std::size_t kParseBytesPerInputByte = 16;
constexpr std::size_t kProcessBytes = std::size_t{6} << 20;
constexpr std::size_t kSmallInputParseBudget = std::size_t{30} << 20;
// And at most this much on any input: a dozen workers, about as many as a 5 MB payload
// keeps busy, so that `quorvel build` of such a payload, which holds the files and the
// image beside the encoder, stays under 128 MiB (it reached 131 with fifteen).
constexpr std::size_t kMaxParseBudget = std::size_t{48} << 20;
// Small inputs are cut into chunks of about an eighth of their size, never under 4 KiB:
// a 26 KB bitmap in two chunks of 16 KiB was parsed in the time of its larger one, 2.9
// times xz -9e's wall time; in seven of 4 KiB they run side by side. The seams cost
// next to nothing since the stretch around each is parsed again (the corpus files under
// 128 KiB: 1 byte more on gpl-3.txt, none on the others); under 4 KiB they begin to cost
// (header-metro.bmp 6 bytes at 2 KiB).
constexpr std::size_t kSmallInputChunks = 8;
constexpr std::size_t kMinSmallChunk = std::size_t{4} << 10;
constexpr std::size_t kSmallChunkStep = std::size_t{1} << 10;
// Fewer workers than this at the level's chunks, from 1 MB on, and the chunks are halved.
constexpr std::size_t kFewWorkers = 6;
// Windows up to this size (small inputs) list each chunk's matches on a fork of the finder.
constexpr std::size_t kForkedWindow = std::size_t{128} << 10;
// Workers of an input of 1 MB or more that may parse a heavy chunk at once (HeavyGate),
// whose room the bound per input byte does not plan for.
constexpr unsigned kHeavyAtOnce = 2;
// Inputs from this size on (and small) have their workers write their scratch ahead.
constexpr std::size_t kPreparedFrom = std::size_t{16} << 10;
// What a worker holds beyond its scratch and matches as planned (its thread's stack and
// allocator, the slack of its tables): measured on msvcrt.dll, each worker added about
// half a MiB more to the peak than the plan said, with 8 KiB chunks as with 16.
constexpr std::size_t kWorkerOverhead = std::size_t{512} << 10;
// A chunk's match list: offsets plus about three matches per position.
constexpr std::size_t kMatchBytesPerPosition = 4 + 3 * sizeof(Match);

// A chunk's border in the middle of a long copy cut it in two: the chunk before ends it at
// the border, the one after takes up the rest from a closer distance, and the stretch
// parsed again around the seam reaches too little of either to join them. So a border
// moves to the end of such a copy (chunk_ends): banner.bmp 1,043 bytes instead of 1,054,
// iprop.dll 2,620 instead of 2,632, 118 bytes less over the corpus and 34 other files,
// none larger, for 1.004 to 1.014 times the instructions (iprop.dll 1.038, whose zeros
// make every earlier place a candidate), out of the way of the parse: it is done beside
// the suffix sort.
// A copy over a border is looked for by the bytes around the border, this many, among
// every earlier place of the window with the same bytes, and copies shorter than
// kBorderCopy are left cut (at 256, what the stretch around the seam reaches on both
// sides, 29 bytes more over those files; 32 and 48 the same as 64). At most
// kBorderCandidates places are extended per border, comparing at most kBorderBudget times
// the chunk's bytes (4 times: banner.bmp 3 bytes larger, twice: header-metro.bmp 4).
constexpr std::size_t kBorderKey = 32;
constexpr std::size_t kBorderCopy = kSeamReach / 2;
constexpr unsigned kBorderCandidates = 1024;
constexpr std::size_t kBorderBudget = 16;
constexpr unsigned kBorderFilterBits = 16;
constexpr std::uint64_t kBorderHashBase = 0x100000001B3ull;

}  // namespace

std::vector<std::size_t> chunk_ends(const std::uint8_t *data, std::size_t from, std::size_t block,
                                    std::size_t block_end, std::size_t chunk)
{
    chunk = std::max<std::size_t>(chunk, 1);
    std::vector<std::size_t> ends;
    for (std::size_t b = block + chunk; b < block_end; b += chunk)
        ends.push_back(b);
    ends.push_back(block_end);
    // A border's key: the bytes [b - kBorderKey / 2, b + kBorderKey / 2), looked for from
    // `from` on by a rolling hash.
    struct Probe {
        std::uint64_t hash;
        std::size_t key, border;  // where the key starts; the border's index in `ends`
        std::size_t best_end = 0, best_length = 0;
        unsigned tried = 0;
        std::size_t compared = 0;  // bytes
    };
    const std::size_t budget = kBorderBudget * chunk;
    const std::size_t reach = chunk / 2;
    std::vector<Probe> probes;
    auto hash_at = [data](std::size_t p) {
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < kBorderKey; ++i)
            h = h * kBorderHashBase + data[p + i];
        return h;
    };
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
        const std::size_t b = ends[i];
        if (b - from < kBorderKey / 2 + 1 || b + kBorderKey / 2 > block_end)
            continue;
        probes.push_back({hash_at(b - kBorderKey / 2), b - kBorderKey / 2, i});
    }
    if (probes.empty())
        return ends;
    std::sort(probes.begin(), probes.end(), [](const Probe &x, const Probe &y) { return x.hash < y.hash; });
    std::vector<std::uint64_t> filter(std::size_t{1} << (kBorderFilterBits - 6));
    auto filter_bit = [](std::uint64_t h) { return static_cast<std::size_t>(h >> (64 - kBorderFilterBits)); };
    std::size_t last_key = 0;
    for (const Probe &pr : probes) {
        filter[filter_bit(pr.hash) >> 6] |= std::uint64_t{1} << (filter_bit(pr.hash) & 63);
        last_key = std::max(last_key, pr.key);
    }
    std::uint64_t top = 1;  // kBorderHashBase to the power kBorderKey
    for (std::size_t i = 0; i < kBorderKey; ++i)
        top *= kBorderHashBase;
    std::uint64_t h = hash_at(from);
    for (std::size_t p = from; p < last_key; h = h * kBorderHashBase + data[p + kBorderKey] - top * data[p], ++p) {
        const std::size_t bit = filter_bit(h);
        if (!(filter[bit >> 6] >> (bit & 63) & 1))
            continue;
        auto it = std::lower_bound(probes.begin(), probes.end(), h,
                                   [](const Probe &x, std::uint64_t v) { return x.hash < v; });
        for (; it != probes.end() && it->hash == h; ++it) {
            Probe &pr = *it;
            if (p >= pr.key || pr.tried >= kBorderCandidates || pr.compared > budget) {
                // Done with: its bit is cleared once no probe that shares it is left (they
                // lie side by side in hash order).
                auto same_bit = [&](const Probe &x) { return filter_bit(x.hash) == bit; };
                auto lo = it, hi = it;
                while (lo != probes.begin() && same_bit(lo[-1]))
                    --lo;
                while (hi != probes.end() && same_bit(*hi))
                    ++hi;
                if (std::all_of(lo, hi, [&](const Probe &x) {
                        return p >= x.key || x.tried >= kBorderCandidates || x.compared > budget;
                    }))
                    filter[bit >> 6] &= ~(std::uint64_t{1} << (bit & 63));
                continue;
            }
            if (std::memcmp(data + p, data + pr.key, kBorderKey) != 0)
                continue;
            ++pr.tried;
            const std::size_t d = pr.key - p, b = ends[pr.border];
            // The copy from distance d over the border: forward within the reach (one
            // byte past it means too long to move the border to its end), back to the
            // previous border.
            const std::size_t stop = std::min(block_end, b + reach + 1);
            const std::size_t from_end = pr.key + kBorderKey;
            const std::size_t e = from_end + copied_forward(data + from_end, data + from_end - d, stop - from_end);
            pr.compared += e - pr.key;
            if (e > b + reach)
                continue;
            const std::size_t floor = std::max(pr.border == 0 ? block : ends[pr.border - 1], from + d);
            if (e - floor <= pr.best_length)
                continue;
            const std::size_t s = pr.key - copied_backward(data + pr.key, data + pr.key - d, pr.key - floor);
            pr.compared += pr.key - s;
            if (e - s > pr.best_length)
                pr.best_length = e - s, pr.best_end = e;
        }
    }
    for (const Probe &pr : probes)
        if (pr.best_length >= kBorderCopy)
            ends[pr.border] = pr.best_end;
    // A copy that runs to the next border (or the block's end) joins the two chunks.
    std::vector<std::size_t> kept;
    for (std::size_t e : ends)
        if (kept.empty() || e > kept.back())
            kept.push_back(e);
        else
            kept.back() = std::max(kept.back(), e);
    return kept;
}

namespace {

std::size_t parse_budget(std::size_t size)
{
    return size < kLargeInput ? kSmallInputParseBudget
                              : std::min(size * kParseBytesPerInputByte - kProcessBytes, kMaxParseBudget);
}

// Workers whose chunks of `chunk` positions the budget holds: a running chunk holds its
// scratch and its matches, the one waiting per worker only its matches.
std::size_t workers_fit(std::size_t size, const PipelineParams &params, std::size_t chunk)
{
    const std::size_t budget = parse_budget(size);
    const std::size_t worker_bytes =
        parse_scratch_bytes(params.parse, chunk) + chunk * kMatchBytesPerPosition + kWorkerOverhead;
    const std::size_t waiting_bytes = chunk * kMatchBytesPerPosition;
    return budget > waiting_bytes ? (budget - waiting_bytes) / worker_bytes : 0;
}

}  // namespace

std::size_t chunk_positions(std::size_t size, const PipelineParams &params)
{
    const std::size_t share = (size + kSmallInputChunks - 1) / kSmallInputChunks;
    const std::size_t rounded = (share + kSmallChunkStep - 1) / kSmallChunkStep * kSmallChunkStep;
    std::size_t chunk = std::min(std::max<std::size_t>(params.chunk_size, 1), std::max(kMinSmallChunk, rounded));
    // From 1 MB on, where the memory bound holds only a few workers at the level's
    // chunks, the chunks are halved (to 4 KiB at least), which takes a worker's history
    // down with them: the first 1,000,000 bytes of msvcrt.dll in 4 KiB chunks got four
    // workers instead of three, for 0.86 times the wall time (1.18 -> 0.97 times xz
    // -9e's), 13 bytes more and the same peak. By the size only, as every chunk border.
    while (size >= kLargeInput && chunk / 2 >= kMinSmallChunk && workers_fit(size, params, chunk) < kFewWorkers)
        chunk /= 2;
    return chunk;
}

unsigned parse_workers(std::size_t size, const PipelineParams &params)
{
    const std::size_t chunk = chunk_positions(size, params);
    const std::size_t chunks = (size + chunk - 1) / chunk;
    const std::size_t fit = workers_fit(size, params, chunk);
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>({fit, chunks, params.threads})));
}

std::vector<Window> plan_windows(std::size_t size, const PipelineParams &params)
{
    const std::size_t history = std::min(params.history_size, params.window_size / 2);
    std::vector<Window> windows;
    // Position 0 is the stream's first byte, written before any token.
    Window w{0, 1, std::min(size, params.window_size)};
    for (;;) {
        windows.push_back(w);
        if (w.block_end >= size)
            return windows;
        w.begin = w.block_end - history;
        w.block_begin = w.block_end;
        w.block_end = std::min(size, w.begin + params.window_size);
    }
}

namespace {

// Chunks handed to the joiner at once, whose seams but the first are parsed ahead side by
// side: each such parse holds a scratch (about 1.5 MiB) and a thread, and when the joins
// fell behind on a large input a batch of fifteen took `quorvel build` of the five
// largest corpus files from 115 to 136 MiB.
constexpr std::size_t kJoinedAtOnce = 4;

// Hands the joiner the chunks done by now, in order, a few at a time; with `all`, waits
// for the rest and hands each as it comes with those done beside it.
void join_ready(ParsePool &pool, SeamJoiner &joiner, bool all)
{
    for (;;) {
        std::vector<Part> parts(1);
        if (!(all ? pool.wait_ready(parts[0]) : pool.pop_ready(parts[0])))
            return;
        for (Part part; parts.size() < kJoinedAtOnce && pool.pop_ready(part);)
            parts.push_back(std::move(part));
        joiner.add(parts);
    }
}

// Finds every chunk's matches (or leaves that to the workers, on forks of the finder) and
// submits the chunks in order. On the caller's thread alone (no workers), or with
// `join_here`, it also joins the chunks parsed by then after each submit.
void submit_chunks(const std::uint8_t *data, std::size_t size, const PipelineParams &params, std::size_t chunk,
                   bool on_caller, bool join_here, ParsePool &pool, SeamJoiner &joiner,
                   const std::function<void(std::size_t)> &progress)
{
    std::size_t index = 0;
    // The next window's suffix array is built while this one's positions are walked.
    const std::vector<Window> windows = plan_windows(size, params);
    struct Built {
        std::shared_ptr<MatchFinder> finder;
        std::shared_ptr<const OccurrenceChain> occurrences;
        std::vector<std::size_t> ends;  // of the block's chunks
    };
    const bool occurrences = params.parse.hand_back && params.parse.occurrence_depth > 0;
    // A small window's chunks list their own matches, each on a fork of the finder,
    // beside each other: on images the walk of one finder over every position took
    // longer than the parse of a chunk (header-metro.bmp: 27 M instructions of 150 M,
    // all before the last chunk could start).
    auto forked = [on_caller](const Window &w) { return !on_caller && w.block_end - w.begin <= kForkedWindow; };
    // Hashes of the window's bytes take 4 bytes a position, which only inputs under the
    // bound per input byte have room for.
    const bool hashes = size < kLargeInput;
    auto build = [data, occurrences, forked, on_caller, hashes, chunk](const Window &w) {
        Built b;
        auto link = [&] {
            if (occurrences)
                b.occurrences = std::make_shared<const OccurrenceChain>(data, w.begin, w.block_end, hashes);
            b.ends = chunk_ends(data, w.begin, w.block_begin, w.block_end, chunk);
        };
        // The chain and the chunks' ends need only the bytes: with workers they are made on
        // the finder's own thread beside the suffix sort, the chain's tables faulted in
        // there (on a 26 KB bitmap 0.1 to 0.2 ms that no chunk could start before).
        b.finder = std::make_unique<MatchFinder>(data + w.begin, w.block_end - w.begin, forked(w),
                                                 on_caller ? std::function<void()>{} : std::function<void()>(link));
        if (on_caller)
            link();
        return b;
    };
    // The first window is built here: nothing else could be done while it is.
    Built built = build(windows[0]);
    std::future<Built> next;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const std::size_t block = windows[i].block_begin;
        if (i > 0)
            built = on_caller ? build(windows[i]) : next.get();
        if (i + 1 < windows.size() && !on_caller)
            next = std::async(std::launch::async, build, windows[i + 1]);
        const bool forks = forked(windows[i]);
        std::shared_ptr<MatchFinder> finder = std::move(built.finder);
        if (!forks)
            for (std::size_t pos = windows[i].begin; pos < block; ++pos)
                finder->advance(nullptr, 0);
        std::size_t begin = block;
        for (const std::size_t end : built.ends) {
            Job job;
            job.index = index++;
            ChunkMatches &m = job.matches;
            m.begin = begin;
            m.end = end;
            begin = end;
            m.occurrences = built.occurrences;
            if (forks) {
                job.walk_from = finder;
                job.window_begin = windows[i].begin;
                job.max_matches = params.max_matches;
            } else
                list_matches(*finder, m, params.max_matches);
            std::size_t done = pool.submit(std::move(job));
            if (on_caller || join_here)
                join_ready(pool, joiner, false);
            if (progress)
                progress(done);
        }
    }
}

}  // namespace

void parse_pipeline(const std::uint8_t *data, std::size_t size, const PipelineParams &params,
                    const std::function<void(std::vector<Token> &)> &sink,
                    const std::function<void(std::size_t)> &progress)
{
    const std::size_t chunk = chunk_positions(size, params);
    // One thread, or one chunk (nothing to run beside its parse): all of it on this thread.
    const bool on_caller = params.threads <= 1 || size <= chunk + 1;
    // A small input's workers parse about a chunk each, and wait for it while the window is
    // built: they write their scratch meanwhile. Under 16 KiB the window is built sooner
    // than a worker writes its scratch, which then only delays the first chunk (an 8 KB
    // DLL: 1.16 times the wall time with it, 400 page faults more).
    const bool prepare = size >= kPreparedFrom && size <= kForkedWindow;
    ParsePool pool(data, params.parse, on_caller ? 0 : parse_workers(size, params), prepare ? chunk : 0,
                   size >= kLargeInput ? kHeavyAtOnce : 0);
    SeamJoiner joiner(data, params.parse, sink);
    if (on_caller) {
        submit_chunks(data, size, params, chunk, true, false, pool, joiner, progress);
        join_ready(pool, joiner, true);
    } else if (size <= kForkedWindow) {
        // A small input's window is forked, so this thread only hands out its chunks, in a
        // fraction of a millisecond, then waits: it joins them itself. A joining thread of
        // its own had added its start (0.1 ms before the suffix sort) and, at the end, a
        // hand-off more between the last stretch and the output: the worker woke the
        // joining thread, whose end woke this one, each a wait for a halted core to come
        // back (up to a millisecond on a virtual machine).
        try {
            submit_chunks(data, size, params, chunk, false, true, pool, joiner, progress);
            pool.close();
            join_ready(pool, joiner, true);
        } catch (...) {
            pool.fail(std::current_exception());
            throw;
        }
    } else {
        // The seams are joined and the tokens written on a thread of their own, in chunk
        // order as the parses finish, so that this one only finds matches: on the DLLs
        // the joins took half of its time, and it was what the workers waited for
        // (msvcrt.dll: 0.55 s of 1.5).
        std::exception_ptr join_error;
        std::thread joining([&] {
            try {
                join_ready(pool, joiner, true);
            } catch (...) {
                join_error = std::current_exception();
                pool.fail(join_error);
            }
        });
        try {
            submit_chunks(data, size, params, chunk, false, false, pool, joiner, progress);
        } catch (...) {
            pool.fail(std::current_exception());
            joining.join();
            throw;
        }
        pool.close();
        joining.join();
        if (join_error)
            std::rethrow_exception(join_error);
    }
    joiner.finish();
    pool.finish();
}

}  // namespace quorvel::lz
