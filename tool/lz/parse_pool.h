// The parse workers: a pool of threads that parse chunks handed to them in order, and hand
// back each chunk's tokens in order.
#ifndef QUORVEL_TOOL_LZ_PARSE_POOL_H
#define QUORVEL_TOOL_LZ_PARSE_POOL_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "match_finder.h"
#include "optimal.h"
#include "seams.h"

namespace quorvel::lz {

// Lists the matches of the positions [m.begin, m.end) as `finder` walks them.
void list_matches(MatchFinder &finder, ChunkMatches &m, unsigned max_matches);

// A chunk to parse. Its matches are listed already, or, with `walk_from`, listed by the
// worker on a fork of that finder (whose window starts at `window_begin`).
struct Job {
    std::size_t index;
    ChunkMatches matches;
    std::shared_ptr<const MatchFinder> walk_from;
    std::size_t window_begin = 0;
    unsigned max_matches = 0;
};

// Lists the job's matches if it has to, and parses it.
Part run_job(const std::uint8_t *data, Job &job, const ParseParams &params, ParseScratch &scratch);

// Parse workers fed by the match finder. At most `capacity` chunks wait or run at a time,
// which bounds the memory their match lists and arrival tables take. With no workers the
// caller's thread parses each chunk as it is submitted: on an input of one chunk nothing
// could run beside the parse, and a worker would only add its start-up and two hand-offs
// (on a busy machine each a wait for a free core) to a run of a few milliseconds.
class ParsePool {
public:
    // With `prepare_chunk`, each worker first writes its scratch for chunks of that many
    // positions (prepare_scratch), while it waits for its first chunk.
    // With `heavy_at_once`, at most that many workers at once parse a chunk that hands
    // back more distances than planned (HeavyGate).
    ParsePool(const std::uint8_t *data, const ParseParams &params, unsigned threads, std::size_t prepare_chunk = 0,
              unsigned heavy_at_once = 0);

    ~ParsePool() { stop(); }

    // Blocks while the pool is full. Returns the bytes parsed so far.
    std::size_t submit(Job job);

    // Moves out the next chunk if it is done.
    bool pop_ready(Part &part);

    // Waits for the next chunk in order and moves it out; false once the pool is closed
    // and every chunk submitted has been moved out.
    bool wait_ready(Part &part);

    // No more jobs: each worker ends once the queue is empty, and frees its scratch
    // (which takes a while) beside the joins still to come.
    void close();

    // Stops the pool with `error`, which every later call rethrows.
    void fail(std::exception_ptr error);

    // Waits for the workers to end, and rethrows the first error any job met.
    void finish();

private:
    void make_room(std::size_t index);

    void stop();

    void work();

    // A seam whose chunks are both done, with copies of what its stretch is parsed from;
    // next_index 0: none.
    struct Seam {
        std::size_t next_index = 0;
        std::vector<Token> prev, next;
        ChunkEdges before, after;
    };

    // Under the lock.
    Seam seam_between(std::size_t k);

    // The chunk that finishes second of two neighbours parses the stretch of their seam
    // ahead of its join, with its scratch still warm, where it would otherwise wait its
    // turn in the joins after the last chunk (on a small input, 3 to 5 ms of seams one
    // after another on the joining thread); with both its seams, it hands the second to
    // a free worker. The chunk after a seam is handed out only once its stretch is done:
    // the joining thread had otherwise parsed the same stretch again beside it, from a
    // cold scratch. A stretch that fails is left to the join.
    void parse_seam(Seam &seam, ParseScratch &scratch);

    // Under the lock: whether the next chunk in order is done, with its seam's stretch.
    bool out_ready() const;

    std::unique_ptr<HeavyGate> heavy_gate_;
    const std::uint8_t *data_;
    const ParseParams params_;
    const std::size_t capacity_;
    const std::size_t prepare_chunk_;
    const bool inline_;  // no workers: the caller's thread parses
    std::thread starter_;
    std::vector<std::thread> workers_;  // under the lock while the starter runs
    std::mutex mutex_;
    std::condition_variable ready_, room_, finished_;
    std::deque<Job> queue_;
    std::deque<Seam> seams_;  // stretches handed to a free worker
    unsigned idle_ = 0;       // workers waiting for a job or a stretch
    std::vector<Part> results_;
    std::vector<bool> done_;
    std::vector<bool> seam_pending_;  // per chunk, the stretch before it is being parsed
    std::size_t next_out_ = 0;
    std::size_t pending_ = 0;
    std::size_t done_bytes_ = 0;
    bool closing_ = false;
    std::exception_ptr error_;
    ParseScratch inline_scratch_;
};

}  // namespace quorvel::lz

#endif
