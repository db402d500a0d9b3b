/*
 * Parses chunks on worker threads and gives the parts back in index order, whatever order the
 * parses end in. submit queues a job, a worker stores its part under the job's index, and
 * pop_ready or wait_ready moves out the part at next_out_. Where two neighbouring chunks are done,
 * a worker also parses across the seam between them, and the later part is held back until that
 * ends. One mutex guards the state the threads share, while the parsing runs outside it. With zero
 * threads, submit parses on the caller's thread and no seams are made.
 */
#include "parse_pool.h"

#include <new>

namespace quorvel::lz {

// Lists the matches of the positions [m.begin, m.end) as `finder` walks them.
void list_matches(MatchFinder &finder, ChunkMatches &m, unsigned max_matches)
{
    std::vector<Match> found(max_matches);
    m.offsets.reserve(m.end - m.begin + 1);
    // The leading 0 gives each position both a start and an end: positions with 2, 0 and 1 matches
    // leave offsets 0, 2, 2, 3.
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

Part run_job(const std::uint8_t *data, Job &job, const ParseParams &params, ParseScratch &scratch)
{
    ChunkMatches &m = job.matches;
    // With walk_from set, the thread that runs the job lists the matches itself; otherwise they
    // came with the job. fork_at counts from the window's start, so a chunk at 5000 in a window
    // from 4096 forks at 904.
    if (job.walk_from) {
        std::unique_ptr<MatchFinder> walk = job.walk_from->fork_at(m.begin - job.window_begin);
        list_matches(*walk, m, job.max_matches);
    }
    Part part;
    part.edges = edges_of(m);
    part.tokens = parse_optimal(data, m, params, scratch);
    return part;
}

// A gate is made only where it can hold a parse back: 2 threads under a limit of 2 need none. A
// limit of 0 also means no gate, since one with no free place would block for ever.
ParsePool::ParsePool(const std::uint8_t *data, const ParseParams &params, unsigned threads, std::size_t prepare_chunk,
                     unsigned heavy_at_once)
    : heavy_gate_(heavy_at_once != 0 && threads > heavy_at_once ? std::make_unique<HeavyGate>(heavy_at_once) : nullptr),
      data_(data), params_(params), capacity_(threads + 1u), prepare_chunk_(prepare_chunk), inline_(threads == 0)
{
    if (inline_)
        return;
    // The workers are started on a thread of their own, beside the match finder's first
    // window: one after another they took 0.7 ms on a small input, before its window's
    // 3 ms could begin.
    starter_ = std::thread([this, threads] {
        try {
            for (unsigned i = 0; i < threads; ++i) {
                std::thread t([this] { work(); });
                std::lock_guard<std::mutex> lock(mutex_);
                workers_.push_back(std::move(t));
            }
        } catch (...) {
            // No room for another thread: the pool stops with the error, and the parse
            // with it.
            fail(std::current_exception());
        }
    });
}

std::size_t ParsePool::submit(Job job)
{
    if (inline_) {
        make_room(job.index);
        results_[job.index] = run_job(data_, job, params_, inline_scratch_);
        done_[job.index] = true;
        done_bytes_ += job.matches.end - job.matches.begin;
        return done_bytes_;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // pending_ counts jobs queued or running, so with 4 threads the capacity is 5 and a sixth job
    // waits until one ends. An error also ends the wait.
    room_.wait(lock, [&] { return pending_ < capacity_ || error_; });
    if (error_)
        std::rethrow_exception(error_);
    make_room(job.index);
    ++pending_;
    queue_.push_back(std::move(job));
    ready_.notify_one();
    return done_bytes_;
}

bool ParsePool::pop_ready(Part &part)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_)
        std::rethrow_exception(error_);
    if (!out_ready())
        return false;
    part = std::move(results_[next_out_]);
    // The moved-from slot stays in results_, so that indexes keep their meaning; it is reset to an
    // empty part.
    results_[next_out_] = Part{};
    ++next_out_;
    return true;
}

// Returns false only when no submitted part is left to take; an error is rethrown by pop_ready.
bool ParsePool::wait_ready(Part &part)
{
    if (!inline_) {
        // The next chunk once it is done; with none submitted yet, the pool's closing.
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [&] { return error_ || (next_out_ < results_.size() ? out_ready() : closing_); });
    }
    return pop_ready(part);
}

void ParsePool::close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    ready_.notify_all();
    finished_.notify_all();
}

// Keeps the first error only, and wakes both submit and wait_ready so that neither waits for work
// that will not come.
void ParsePool::fail(std::exception_ptr error)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_)
            error_ = error;
    }
    room_.notify_all();
    finished_.notify_all();
}

void ParsePool::finish()
{
    stop();
    if (error_)
        std::rethrow_exception(error_);
}

void ParsePool::make_room(std::size_t index)
{
    if (results_.size() <= index) {
        results_.resize(index + 1);
        done_.resize(index + 1);
        seam_pending_.resize(index + 1);
    }
}

// The starter is joined before the workers because it still appends to workers_. Jobs already
// queued are run before the workers leave.
void ParsePool::stop()
{
    close();
    if (starter_.joinable())
        starter_.join();
    for (std::thread &t : workers_)
        t.join();
    workers_.clear();
}

void ParsePool::work()
{
    ParseScratch scratch;
    scratch.heavy_gate = heavy_gate_.get();
    if (prepare_chunk_ != 0) {
        try {
            prepare_scratch(scratch, params_, prepare_chunk_);
        } catch (const std::bad_alloc &) {
            // No room to prepare it: the parse allocates what it needs, or fails itself.
        }
    }
    for (;;) {
        Job job;
        Seam handed;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            ready_.wait(lock, [&] { return !seams_.empty() || !queue_.empty() || closing_; });
            --idle_;
            // Seams go before new chunks, since a finished part is waiting on each of them.
            if (!seams_.empty()) {
                handed = std::move(seams_.front());
                seams_.pop_front();
            } else if (queue_.empty()) {
                return;
            } else {
                job = std::move(queue_.front());
                queue_.pop_front();
            }
        }
        // Index 0 marks an empty seam: a real one names its later chunk, which is at least 1.
        if (handed.next_index != 0) {
            parse_seam(handed, scratch);
            continue;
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
        bool shared = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (error && !error_)
                error_ = error;
            results_[k] = std::move(part);
            // A failed job is marked done and leaves pending_ too, so the counts stay right;
            // error_ keeps its empty part from being handed out.
            done_[k] = true;
            done_bytes_ += job.matches.end - job.matches.begin;
            --pending_;
            if (!error_) {
                // Chunk k - 1 may already have been handed out and its tokens moved away, in which
                // case there is no seam to parse. Chunk k + 1 needs no such test, as it cannot
                // leave before k.
                if (k > 0 && k - 1 >= next_out_ && done_[k - 1])
                    seams[0] = seam_between(k - 1);
                if (k + 1 < results_.size() && done_[k + 1])
                    seams[1] = seam_between(k);
                // Both stretches at once where a worker is free: the joins wait for each.
                if (seams[0].next_index != 0 && seams[1].next_index != 0 && idle_ > 0) {
                    seams_.push_back(std::move(seams[1]));
                    seams[1] = Seam{};
                    shared = true;
                }
            }
        }
        room_.notify_one();
        if (shared)
            ready_.notify_one();
        finished_.notify_all();
        for (Seam &seam : seams)
            if (seam.next_index != 0)
                parse_seam(seam, scratch);
    }
}

// Called with the mutex held, in the same locked stretch that marks the chunk done, so the later
// part cannot slip out first. The tokens are copied because the earlier part may be popped while
// the seam is being parsed.
ParsePool::Seam ParsePool::seam_between(std::size_t k)
{
    Seam s;
    s.next_index = k + 1;
    seam_pending_[k + 1] = true;
    s.prev = results_[k].tokens;
    s.next = results_[k + 1].tokens;
    s.before = results_[k].edges;
    s.after = results_[k + 1].edges;
    return s;
}

void ParsePool::parse_seam(Seam &seam, ParseScratch &scratch)
{
    Ahead a;
    try {
        a = parse_ahead(data_, params_, seam.prev, seam.next, seam.before, seam.after, scratch);
    } catch (...) {
        // A failure here is not an error of the pool: the part simply goes out without a seam
        // result.
        a.parsed = false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (a.parsed && seam.next_index >= next_out_)
            results_[seam.next_index].seam_before = std::move(a);
        // Cleared under the same lock that stores the result, and after a failure as well, or the
        // later part would be held back for ever.
        seam_pending_[seam.next_index] = false;
    }
    finished_.notify_all();
}

bool ParsePool::out_ready() const
{
    return next_out_ < results_.size() && done_[next_out_] && !seam_pending_[next_out_];
}

}  // namespace quorvel::lz
