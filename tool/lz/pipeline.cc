#include "pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "match_finder.h"
#include "reduce.h"

namespace quorvel::lz {
namespace {

// Memory for the parse workers: their scratch and the match lists of the chunks they hold
// or wait for. The process holds about 6 MiB before it reads its input (its code and
// libraries), then about 15 bytes per input byte: the input, the output, the match
// finder's nodes (4) and chain of occurrences (4), and its leaf table (4, given back as it
// is walked). From 1 MB on, the workers get 16 bytes per input byte less those 6 MiB, so
// that the whole stays under 32 bytes per input byte at any thread count (at level 9:
// comctl32 four workers, msvcrt.dll eight, 1 MB two; 29.9 to 30.6 bytes per byte on
// msvcrt.dll, 27 to 30.5 on 1 MB of either DLL; nine workers reached 32.1 on msvcrt.dll,
// and 15 bytes left 1 MB one worker at 3.3 times xz -9e's time). Smaller inputs may take
// 24 MiB, room for five workers at level 9, whatever their size: fewer would leave cores
// idle on the typical installer's files and make them slower than xz -9e, for a
// footprint that no machine notices.
constexpr std::size_t kParseBytesPerInputByte = 16;
constexpr std::size_t kProcessBytes = std::size_t{6} << 20;
constexpr std::size_t kLargeInput = 1000000;
constexpr std::size_t kSmallInputParseBudget = std::size_t{24} << 20;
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
// Windows up to this size (small inputs) list each chunk's matches on a fork of the finder.
constexpr std::size_t kForkedWindow = std::size_t{128} << 10;
// What a worker holds beyond its scratch and matches as planned (its thread's stack and
// allocator, the slack of its tables): measured on msvcrt.dll, each worker added about
// half a MiB more to the peak than the plan said, with 8 KiB chunks as with 16.
constexpr std::size_t kWorkerOverhead = std::size_t{512} << 10;
// A chunk's match list: offsets plus about three matches per position.
constexpr std::size_t kMatchBytesPerPosition = 4 + 3 * sizeof(Match);

// Positions on each side of a seam that are parsed again across it.
constexpr std::size_t kSeamReach = 128;

// Appends the match lists of positions [first, first + count) of one list to another.
void append_lists(const std::vector<std::uint32_t> &offsets, const std::vector<Match> &matches,
                  std::size_t first, std::size_t count, std::vector<std::uint32_t> &to_offsets,
                  std::vector<Match> &to_matches)
{
    for (std::size_t k = first; k < first + count; ++k) {
        to_matches.insert(to_matches.end(), matches.begin() + offsets[k], matches.begin() + offsets[k + 1]);
        to_offsets.push_back(static_cast<std::uint32_t>(to_matches.size()));
    }
}

// The match lists of a chunk's first and last kSeamReach positions, kept for its seams.
struct ChunkEdges {
    std::size_t begin = 0, end = 0;
    std::vector<std::uint32_t> head_offsets, tail_offsets;
    std::vector<Match> head, tail;
    std::shared_ptr<const OccurrenceChain> occurrences;
};

// The edges of the chunk [m.begin, m.end).
ChunkEdges edges_of(const ChunkMatches &m)
{
    ChunkEdges e;
    e.begin = m.begin;
    e.end = m.end;
    e.occurrences = m.occurrences;
    const std::size_t n = std::min(m.end - m.begin, kSeamReach);
    e.head_offsets.push_back(0);
    append_lists(m.offsets, m.matches, 0, n, e.head_offsets, e.head);
    e.tail_offsets.push_back(0);
    append_lists(m.offsets, m.matches, m.end - m.begin - n, n, e.tail_offsets, e.tail);
    return e;
}

// Lists the matches of the positions [m.begin, m.end) as `finder` walks them.
void list_matches(MatchFinder &finder, ChunkMatches &m, unsigned max_matches)
{
    std::vector<Match> found(max_matches);
    m.offsets.reserve(m.end - m.begin + 1);
    m.offsets.push_back(0);
    // Room for the most matches there can be, never grown or copied: only the pages
    // written take memory (3 matches a position on average, 64 at most).
    m.matches.reserve((m.end - m.begin) * max_matches);
    for (std::size_t pos = m.begin; pos < m.end; ++pos) {
        const std::size_t n = finder.advance(found.data(), max_matches);
        m.matches.insert(m.matches.end(), found.begin(), found.begin() + n);
        m.offsets.push_back(static_cast<std::uint32_t>(m.matches.size()));
    }
}

// Where tokens[i], starting at `pos`, runs past `at`, it becomes two tokens that meet
// there: a run of literals two runs; a long or repeat match the same copy up to `at` and
// a repeat of the rest, where both parts are long enough to be written (the reducer joins
// them again where the stretch is not taken). So a stretch reaches kSeamReach into both
// chunks whatever their tokens: on images one match often runs over a seam's whole reach,
// and the stretch was skipped there before (4 KiB chunks cost header-metro.bmp 13 bytes
// then, none now; splitting only those matches cost it 9, as the stretches that started
// at a boundary close to the seam had little room).
void split_at(std::vector<Token> &tokens, std::size_t i, std::size_t pos, std::size_t at)
{
    const Token t = tokens[i];
    if (pos >= at || pos + t.length <= at)
        return;
    const std::uint32_t head = static_cast<std::uint32_t>(at - pos);
    const std::uint32_t tail = t.length - head;
    switch (t.kind) {
    case TokenKind::Literal:
        tokens.insert(tokens.begin() + i, {TokenKind::Literal, head, 0});
        tokens[i + 1].length = tail;
        return;
    case TokenKind::LongMatch:
    case TokenKind::RepeatMatch:
        if (tail < 2 || head < (t.kind == TokenKind::LongMatch ? long_min_length(t.distance) : 2))
            return;
        tokens.insert(tokens.begin() + i, {t.kind, head, t.distance});
        tokens[i + 1] = {TokenKind::RepeatMatch, tail, t.distance};
        return;
    default:
        return;
    }
}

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

// The stretch around the seam between `prev` (from `pos`, where the last distance is
// `rep`) and `next`; false where there is none.
bool locate(std::vector<Token> &prev, std::size_t pos, std::uint32_t rep, std::vector<Token> &next,
                   const ChunkEdges &before, const ChunkEdges &after, Stretch &s)
{
    const std::size_t seam = after.begin;
    // The stretch starts at the first boundary of the previous chunk's tokens at or
    // after seam - kSeamReach (a run of literals or a match is split there), with the
    // last distance that every token before it leaves. Those tokens start where the
    // stretch of the seam before them ended.
    const std::size_t from = std::max(pos, seam - std::min(seam - before.begin, kSeamReach));
    s.rep = s.rep_before = rep;
    std::size_t i = 0;
    for (; i < prev.size() && pos < from; ++i) {
        s.rep_before = s.rep;
        split_at(prev, i, pos, from);
        if (sets_distance(prev[i])) {
            s.rep = prev[i].distance;
            s.known_rep = true;
        }
        pos += prev[i].length;
    }
    s.i = i;
    s.start = pos;
    if (s.start >= seam)
        return false;
    // It ends at the last boundary of the next chunk's tokens at or before
    // seam + kSeamReach (split there too), where the tokens after it expect the last
    // distance of the latest match before it (any, if there was none: they use no
    // repeat before their own first match).
    const std::size_t to_limit = std::min(after.end, seam + kSeamReach);
    std::size_t end = seam, j = 0;
    for (; j < next.size(); ++j) {
        split_at(next, j, end, to_limit);
        if (end + next[j].length > to_limit)
            break;
        if (sets_distance(next[j]))
            s.final_rep = next[j].distance;
        end += next[j].length;
    }
    s.j = j;
    s.end = end;
    return end > seam;
}

ChunkMatches stretch_matches(const Stretch &s, const ChunkEdges &before, const ChunkEdges &after)
{
    const std::size_t seam = after.begin;
    ChunkMatches m;
    m.begin = s.start;
    m.end = s.end;
    m.initial_rep = s.rep;
    m.final_rep = s.final_rep;
    m.occurrences = after.occurrences;  // its window holds both sides
    m.offsets.push_back(0);
    const std::size_t tail_begin = before.end - (before.tail_offsets.size() - 1);
    append_lists(before.tail_offsets, before.tail, s.start - tail_begin, seam - s.start, m.offsets, m.matches);
    append_lists(after.head_offsets, after.head, 0, s.end - seam, m.offsets, m.matches);
    return m;
}

// The stretch of the seam between two chunks, parsed from their tokens as they came
// (it holds only where those tokens themselves set the last distance at its start).
Ahead parse_ahead(const std::uint8_t *data, const ParseParams &params, std::vector<Token> &prev,
                  std::vector<Token> &next, const ChunkEdges &before, const ChunkEdges &after, ParseScratch &scratch)
{
    Ahead a;
    if (!locate(prev, before.begin, 0, next, before, after, a.at) || !a.at.known_rep)
        return a;
    a.tokens = parse_optimal(data, stretch_matches(a.at, before, after), params, scratch);
    a.parsed = true;
    return a;
}

// A chunk to parse. Its matches are listed already, or, with `walk_from`, listed by the
// worker on a fork of that finder (whose window starts at `window_begin`).
struct Job {
    std::size_t index;
    ChunkMatches matches;
    std::shared_ptr<const MatchFinder> walk_from;
    std::size_t window_begin = 0;
    unsigned max_matches = 0;
};

// A parsed chunk: its tokens and the edges of its match lists, for its seams.
struct Part {
    std::vector<Token> tokens;
    ChunkEdges edges;
    Ahead seam_before;  // the stretch of the seam before this chunk, if parsed ahead
};

Part run_job(const std::uint8_t *data, Job &job, const ParseParams &params, ParseScratch &scratch)
{
    ChunkMatches &m = job.matches;
    if (job.walk_from) {
        std::unique_ptr<MatchFinder> walk = job.walk_from->fork_at(m.begin - job.window_begin);
        list_matches(*walk, m, job.max_matches);
    }
    Part part;
    part.edges = edges_of(m);
    part.tokens = parse_optimal(data, m, params, scratch);
    return part;
}


// Parse workers fed by the match finder. At most `capacity` chunks wait or run at a time,
// which bounds the memory their match lists and arrival tables take. With no workers the
// caller's thread parses each chunk as it is submitted: on an input of one chunk nothing
// could run beside the parse, and a worker would only add its start-up and two hand-offs
// (on a busy machine each a wait for a free core) to a run of a few milliseconds.
class ParsePool {
public:
    ParsePool(const std::uint8_t *data, const ParseParams &params, unsigned threads)
        : data_(data), params_(params), capacity_(threads + 1u)
    {
        for (unsigned i = 0; i < threads; ++i)
            workers_.emplace_back([this] { work(); });
    }

    ~ParsePool() { stop(); }

    // Blocks while the pool is full. Returns the bytes parsed so far.
    std::size_t submit(Job job)
    {
        if (workers_.empty()) {
            make_room(job.index);
            results_[job.index] = run_job(data_, job, params_, inline_scratch_);
            done_[job.index] = true;
            done_bytes_ += job.matches.end - job.matches.begin;
            return done_bytes_;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return pending_ < capacity_ || error_; });
        if (error_)
            std::rethrow_exception(error_);
        make_room(job.index);
        ++pending_;
        queue_.push_back(std::move(job));
        ready_.notify_one();
        return done_bytes_;
    }

    // Moves out the next chunk if it is done.
    bool pop_ready(Part &part)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (error_)
            std::rethrow_exception(error_);
        if (next_out_ >= results_.size() || !done_[next_out_])
            return false;
        part = std::move(results_[next_out_]);
        results_[next_out_] = Part{};
        ++next_out_;
        return true;
    }

    // Waits for the next chunk in order and moves it out; false once the pool is closed
    // and every chunk submitted has been moved out.
    bool wait_ready(Part &part)
    {
        if (!workers_.empty()) {
            std::unique_lock<std::mutex> lock(mutex_);
            finished_.wait(lock, [&] {
                return (next_out_ < results_.size() && done_[next_out_]) || closing_ || error_;
            });
            if (!error_ && next_out_ < results_.size() && !done_[next_out_])
                finished_.wait(lock, [&] { return done_[next_out_] || error_; });
        }
        return pop_ready(part);
    }

    // No more jobs: each worker ends once the queue is empty, and frees its scratch
    // (which takes a while) beside the joins still to come.
    void close()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        ready_.notify_all();
        finished_.notify_all();
    }

    // Stops the pool with `error`, which every later call rethrows.
    void fail(std::exception_ptr error)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!error_)
                error_ = error;
        }
        room_.notify_all();
        finished_.notify_all();
    }

    void finish()
    {
        stop();
        if (error_)
            std::rethrow_exception(error_);
    }

private:
    void make_room(std::size_t index)
    {
        if (results_.size() <= index) {
            results_.resize(index + 1);
            done_.resize(index + 1);
        }
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        ready_.notify_all();
        for (std::thread &t : workers_)
            t.join();
        workers_.clear();
    }

    void work()
    {
        ParseScratch scratch;
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [&] { return !queue_.empty() || closing_; });
                if (queue_.empty())
                    return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            Part part;
            std::exception_ptr error;
            try {
                part = run_job(data_, job, params_, scratch);
            } catch (...) {
                error = std::current_exception();
            }
            const std::size_t k = job.index;
            Seam seams[2];
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (error && !error_)
                    error_ = error;
                results_[k] = std::move(part);
                done_[k] = true;
                done_bytes_ += job.matches.end - job.matches.begin;
                --pending_;
                if (!error_) {
                    if (k > 0 && k - 1 >= next_out_ && done_[k - 1])
                        seams[0] = seam_between(k - 1);
                    if (k + 1 < results_.size() && done_[k + 1])
                        seams[1] = seam_between(k);
                }
            }
            room_.notify_one();
            finished_.notify_all();
            for (Seam &seam : seams)
                if (seam.next_index != 0)
                    parse_seam(seam, scratch);
        }
    }

    // A seam whose chunks are both done, with copies of what its stretch is parsed from;
    // next_index 0: none.
    struct Seam {
        std::size_t next_index = 0;
        std::vector<Token> prev, next;
        ChunkEdges before, after;
    };

    // Under the lock.
    Seam seam_between(std::size_t k)
    {
        Seam s;
        s.next_index = k + 1;
        s.prev = results_[k].tokens;
        s.next = results_[k + 1].tokens;
        s.before = results_[k].edges;
        s.after = results_[k + 1].edges;
        return s;
    }

    // The chunk that finishes second of two neighbours parses the stretch of their seam
    // ahead of its join, with its scratch still warm, where it would otherwise wait its
    // turn in the joins after the last chunk (on a small input, 3 to 5 ms of seams one
    // after another on the joining thread). A stretch that fails is left to the join.
    void parse_seam(Seam &seam, ParseScratch &scratch)
    {
        Ahead a;
        try {
            a = parse_ahead(data_, params_, seam.prev, seam.next, seam.before, seam.after, scratch);
        } catch (...) {
            return;
        }
        if (!a.parsed)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        if (seam.next_index >= next_out_)
            results_[seam.next_index].seam_before = std::move(a);
    }

    const std::uint8_t *data_;
    const ParseParams params_;
    const std::size_t capacity_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable ready_, room_, finished_;
    std::deque<Job> queue_;
    std::vector<Part> results_;
    std::vector<bool> done_;
    std::size_t next_out_ = 0;
    std::size_t pending_ = 0;
    std::size_t done_bytes_ = 0;
    bool closing_ = false;
    std::exception_ptr error_;
    ParseScratch inline_scratch_;
};


// Chunks are parsed apart, each from no last distance and with its matches cut at its
// end. Once a chunk and the one after it are both done, the stretch around their seam
// (from the first token boundary kSeamReach before it to the last one kSeamReach after
// it) is parsed again from the last distance that the stream really has there, its
// matches running across the seam, and ending with the last distance that the tokens
// after the stretch expect. The new stretch is kept where it costs fewer bits. Both
// chunks' tokens and the lists are fixed by the input, so the stream still is too.
class SeamJoiner {
public:
    SeamJoiner(const std::uint8_t *data, const ParseParams &params,
               const std::function<void(std::vector<Token> &)> &sink)
        : data_(data), params_(params), sink_(sink)
    {
    }

    // The next chunks' tokens, in order. The edges kept are those of the chunk before
    // (held back until now) and of the later ones. Where several chunks came in at once,
    // the stretches of their seams but the first are parsed ahead on threads of their own
    // while the first is joined here (a small input's chunks tend to finish together, and
    // its seams took a fifth of its time one after another); each join then takes the
    // stretch parsed ahead if it starts from the same state, else parses its own.
    void add(std::vector<Part> &parts)
    {
        // parts[t]'s edges; the held chunk's are the first kept.
        const std::size_t first = holding_ ? 1 : 0;
        for (Part &part : parts)
            edges_.push_back(std::move(part.edges));
        // Their scratch is kept from one batch to the next: a fresh one faults in its
        // pages (a few hundred, about 4 us each here) on the seams' critical path.
        while (spare_.size() + 1 < parts.size())
            spare_.push_back(std::make_unique<ParseScratch>());
        std::vector<std::future<Ahead>> ahead(parts.size());
        for (std::size_t t = 1; t < parts.size(); ++t)
            if (!parts[t].seam_before.parsed)
                ahead[t] = std::async(std::launch::async,
                                      [this, prev = parts[t - 1].tokens, next = parts[t].tokens,
                                       &before = edges_[first + t - 1], &after = edges_[first + t],
                                       scratch = spare_[t - 1].get()]() mutable {
                                          return parse_ahead(data_, params_, prev, next, before, after, *scratch);
                                      });
        for (std::size_t t = 0; t < parts.size(); ++t) {
            Ahead a = ahead[t].valid() ? ahead[t].get() : std::move(parts[t].seam_before);
            add(parts[t].tokens, a);
        }
    }

    void finish() { release(previous_); }

private:
    void add(std::vector<Token> &tokens, Ahead &ahead)
    {
        std::size_t begin = edges_[0].begin;
        if (holding_) {
            begin = join(edges_[0], edges_[1], tokens, ahead);
            release(previous_);
            edges_.pop_front();
        }
        holding_ = true;
        held_begin_ = begin;
        previous_.swap(tokens);
    }

    void release(std::vector<Token> &tokens)
    {
        for (const Token &t : tokens)
            if (sets_distance(t))
                last_ = t.distance;
        if (!tokens.empty())
            sink_(tokens);
        tokens.clear();
    }

    struct Span {
        const Token *begin, *end;
    };

    // Bits of the tokens from a last distance of `rep` on, as the reducer will write them.
    static std::uint64_t bits_from(std::uint32_t rep, std::initializer_list<Span> spans)
    {
        std::uint64_t bits = 0;
        TokenReducer reducer([&](const Token &t) { bits += token_bits(t); }, rep);
        for (const Span &s : spans)
            for (const Token *t = s.begin; t != s.end; ++t)
                reducer.push(*t);
        reducer.finish();
        return bits;
    }

    // Returns where the tokens left in `next` start.
    std::size_t join(const ChunkEdges &before, const ChunkEdges &after, std::vector<Token> &next, Ahead &ahead)
    {
        std::vector<Token> &prev = previous_;
        const std::size_t seam = after.begin;
        Stretch s;
        if (!locate(prev, held_begin_, last_, next, before, after, s))
            return seam;
        // The parse depends on the bounds and the distances at both ends only.
        const Stretch &a = ahead.at;
        std::vector<Token> stretch =
            ahead.parsed && a.start == s.start && a.end == s.end && a.rep == s.rep && a.final_rep == s.final_rep
                ? std::move(ahead.tokens)
                : parse_optimal(data_, stretch_matches(s, before, after), params_, scratch_);
        if (stretch.empty())
            return seam;
        // Counted from the token before the stretch on, which a repeat at its start joins.
        const std::size_t i = s.i, j = s.j;
        const Span lead{prev.data() + i - (i > 0), prev.data() + i};
        const std::uint32_t lead_rep = i > 0 ? s.rep_before : s.rep;
        const std::uint64_t old_bits =
            bits_from(lead_rep, {lead, {prev.data() + i, prev.data() + prev.size()}, {next.data(), next.data() + next.size()}});
        const std::uint64_t new_bits =
            bits_from(lead_rep, {lead, {stretch.data(), stretch.data() + stretch.size()},
                                 {next.data() + j, next.data() + next.size()}});
        if (new_bits >= old_bits)
            return seam;
        prev.resize(i);
        prev.insert(prev.end(), stretch.begin(), stretch.end());
        next.erase(next.begin(), next.begin() + j);
        return s.end;
    }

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

}  // namespace

std::size_t chunk_positions(std::size_t size, const PipelineParams &params)
{
    const std::size_t share = (size + kSmallInputChunks - 1) / kSmallInputChunks;
    const std::size_t rounded = (share + kSmallChunkStep - 1) / kSmallChunkStep * kSmallChunkStep;
    return std::min(std::max<std::size_t>(params.chunk_size, 1), std::max(kMinSmallChunk, rounded));
}

unsigned parse_workers(std::size_t size, const PipelineParams &params)
{
    const std::size_t chunk = chunk_positions(size, params);
    const std::size_t chunks = (size + chunk - 1) / chunk;
    const std::size_t budget = size < kLargeInput ? kSmallInputParseBudget
                                                  : std::min(size * kParseBytesPerInputByte - kProcessBytes, kMaxParseBudget);
    // A running chunk holds its scratch and its matches, the one waiting per worker only
    // its matches.
    const std::size_t worker_bytes =
        parse_scratch_bytes(params.parse, chunk) + chunk * kMatchBytesPerPosition + kWorkerOverhead;
    const std::size_t waiting_bytes = chunk * kMatchBytesPerPosition;
    const std::size_t fit = budget > waiting_bytes ? (budget - waiting_bytes) / worker_bytes : 0;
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
// submits the chunks in order. On the caller's thread alone (no workers), it also joins
// each chunk as it is parsed.
void submit_chunks(const std::uint8_t *data, std::size_t size, const PipelineParams &params, std::size_t chunk,
                   bool on_caller, ParsePool &pool, SeamJoiner &joiner, const std::function<void(std::size_t)> &progress)
{
    std::size_t index = 0;
    // The next window's suffix array is built while this one's positions are walked.
    const std::vector<Window> windows = plan_windows(size, params);
    struct Built {
        std::shared_ptr<MatchFinder> finder;
        std::shared_ptr<const OccurrenceChain> occurrences;
    };
    const bool occurrences = params.parse.hand_back && params.parse.occurrence_depth > 0;
    auto build = [data, occurrences](const Window &w) {
        Built b;
        b.finder = std::make_unique<MatchFinder>(data + w.begin, w.block_end - w.begin);
        if (occurrences)
            b.occurrences = std::make_shared<const OccurrenceChain>(data, w.begin, w.block_end);
        return b;
    };
    // The first window is built here: nothing else could be done while it is.
    Built built = build(windows[0]);
    std::future<Built> next;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const std::size_t block = windows[i].block_begin, block_end = windows[i].block_end;
        if (i > 0)
            built = on_caller ? build(windows[i]) : next.get();
        if (i + 1 < windows.size() && !on_caller)
            next = std::async(std::launch::async, build, windows[i + 1]);
        // A small window's chunks list their own matches, each on a fork of the finder,
        // beside each other: on images the walk of one finder over every position took
        // longer than the parse of a chunk (header-metro.bmp: 27 M instructions of 150 M,
        // all before the last chunk could start).
        const bool forks = !on_caller && block_end - windows[i].begin <= kForkedWindow;
        std::shared_ptr<MatchFinder> finder = std::move(built.finder);
        if (!forks)
            for (std::size_t pos = windows[i].begin; pos < block; ++pos)
                finder->advance(nullptr, 0);
        for (std::size_t begin = block; begin < block_end; begin += chunk) {
            Job job;
            job.index = index++;
            ChunkMatches &m = job.matches;
            m.begin = begin;
            m.end = std::min(block_end, begin + chunk);
            m.occurrences = built.occurrences;
            if (forks) {
                job.walk_from = finder;
                job.window_begin = windows[i].begin;
                job.max_matches = params.max_matches;
            } else
                list_matches(*finder, m, params.max_matches);
            std::size_t done = pool.submit(std::move(job));
            if (on_caller)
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
    ParsePool pool(data, params.parse, on_caller ? 0 : parse_workers(size, params));
    SeamJoiner joiner(data, params.parse, sink);
    if (on_caller) {
        submit_chunks(data, size, params, chunk, true, pool, joiner, progress);
        join_ready(pool, joiner, true);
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
            submit_chunks(data, size, params, chunk, false, pool, joiner, progress);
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
