#include "greedy.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "stream_writer.h"

namespace quorvel::lz {
namespace {

// Candidates are kept per hash of three bytes in a bucket of the last chain_depth
// positions, newest first, side by side: the same candidates as a hash chain of that
// depth, but read from one or two cache lines instead of a chain of dependent loads
// (on incompressible input a chain of 8 took 0.6 microseconds per byte). Each slot holds
// the position and the four bytes there, so that a candidate whose first two bytes
// differ, which could give no match, is passed over without reading the window. A million
// slots in all per parser (8 MiB), so deeper buckets mean fewer of them; a window of fewer
// positions gets no more buckets than it has positions (at least 4,096): every slot is
// written before the parse starts, and on an 11 KB text the 8 MiB took longer than the
// parse at level 9.
constexpr unsigned kSlotBits = 20;
constexpr unsigned kMinHashBits = 12;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::uint64_t kEmptySlot = kNone;
constexpr std::size_t kPrefetchAhead = 8;

struct Choice {
    Token token;
    int savings;  // bits saved against writing the same bytes as literals
};

// Bits of the smallest power of two of at least `positions`, kMinHashBits at least.
unsigned window_bits(std::size_t positions)
{
    unsigned bits = kMinHashBits;
    while (bits < kSlotBits && (std::size_t{1} << bits) < positions)
        ++bits;
    return bits;
}

class GreedyParser {
public:
    // Parses [begin, end) of data; [history, begin) is history that matches may reach.
    // The buckets hold only this window's positions, whatever the size of the input.
    GreedyParser(const std::uint8_t *data, std::size_t history, std::size_t begin, std::size_t end,
                 const GreedyParams &params)
        : data_(data), history_(history), begin_(begin), size_(end), params_(params),
          depth_(std::max(1u, params.chain_depth)),
          hash_bits_(std::min(kSlotBits - std::min(kSlotBits - 8, static_cast<unsigned>(31 - __builtin_clz(depth_))),
                              window_bits(end - history))),
          slots_(std::size_t{depth_} << hash_bits_, kEmptySlot), newest_(std::size_t{1} << hash_bits_, 0),
          head2_(1u << 16, kNone)
    {
    }

    // The segment starts without a last distance, as the stream itself does.
    std::vector<Token> run()
    {
        std::vector<Token> tokens;
        std::uint32_t last = 0;
        for (std::size_t p = history_; p < begin_; ++p)
            insert(p);
        std::size_t pos = begin_;
        while (pos < size_) {
            Choice c = best_at(pos, last);
            if (params_.lazy && c.token.length > 1 && pos + 1 < size_) {
                insert(pos);
                Choice n = best_at(pos + 1, last);
                if (n.savings > c.savings) {
                    push_literal(tokens);
                    ++pos;
                    c = n;
                } else {
                    take(tokens, c.token, pos, last, 1);
                    continue;
                }
            }
            take(tokens, c.token, pos, last, 0);
        }
        return tokens;
    }

private:
    // Appends the token at pos and hashes the positions it covers, the first `skip`
    // of them being hashed already.
    void take(std::vector<Token> &tokens, const Token &t, std::size_t &pos, std::uint32_t &last,
              std::size_t skip)
    {
        if (t.kind == TokenKind::Literal)
            push_literal(tokens);
        else
            tokens.push_back(t);
        if (sets_distance(t))
            last = t.distance;
        for (std::size_t i = skip; i < t.length; ++i)
            insert(pos + i);
        pos += t.length;
    }

    std::uint32_t hash3(std::size_t pos) const
    {
        std::uint32_t v = data_[pos] | data_[pos + 1] << 8 | data_[pos + 2] << 16;
        return (v * 2654435761u) >> (32 - hash_bits_);
    }

    // The bytes at pos, pos + 1, ... in the low bits first; past the end, zeros.
    std::uint32_t head4(std::size_t pos) const
    {
        std::uint32_t v = 0;
        for (std::size_t i = std::min<std::size_t>(4, size_ - pos); i-- > 0;)
            v = v << 8 | data_[pos + i];
        return v;
    }

    std::uint32_t key2(std::size_t pos) const { return data_[pos] | data_[pos + 1] << 8; }

    void insert(std::size_t pos)
    {
        // Every position is inserted in order, so the bucket a later one will read and
        // write is known now: fetching it early hides most of its cache miss.
        if (pos + kPrefetchAhead + 2 < size_) {
            const std::uint32_t ahead = hash3(pos + kPrefetchAhead);
            __builtin_prefetch(&newest_[ahead], 1);
            __builtin_prefetch(&slots_[std::size_t{ahead} * depth_], 1);
        }
        if (pos + 2 < size_) {
            std::uint32_t h = hash3(pos);
            std::uint32_t &newest = newest_[h];
            newest = newest + 1 == depth_ ? 0 : newest + 1;
            slots_[std::size_t{h} * depth_ + newest] = static_cast<std::uint64_t>(head4(pos)) << 32 | pos;
        }
        if (pos + 1 < size_)
            head2_[key2(pos)] = static_cast<std::uint32_t>(pos);
    }

    std::uint32_t match_length(std::size_t pos, std::size_t from) const
    {
        std::size_t n = 0;
        std::size_t limit = size_ - pos;
        while (n < limit && data_[pos + n] == data_[from + n])
            ++n;
        return static_cast<std::uint32_t>(n);
    }

    static void consider(Choice &best, const Token &t, int savings)
    {
        if (savings > best.savings)
            best = {t, savings};
    }

    // The distance-coded token that saves most for a match of `len` at distance d.
    static void consider_match(Choice &best, std::uint32_t d, std::uint32_t len)
    {
        if (len >= long_min_length(d))
            consider(best, {TokenKind::LongMatch, len, d},
                     static_cast<int>(kLiteralBits * len) - static_cast<int>(long_match_bits(d, len)));
        if (d <= kShortMaxDistance && len >= kShortMinLength) {
            std::uint32_t l = std::min(len, kShortMaxLength);
            consider(best, {TokenKind::ShortMatch, l, d},
                     static_cast<int>(kLiteralBits * l) - static_cast<int>(kShortMatchBits));
        }
    }

    Choice best_at(std::size_t pos, std::uint32_t last) const
    {
        Choice best{{TokenKind::Literal, 1, 0}, 0};
        if (data_[pos] == 0) {
            consider(best, {TokenKind::SingleByte, 1, 0}, kLiteralBits - kSingleByteBits);
        } else {
            // The decoder's output before the segment is the same bytes: single bytes may
            // reach back past the history.
            std::size_t reach = std::min<std::size_t>(pos, kSingleByteMaxDistance);
            for (std::uint32_t d = 1; d <= reach; ++d)
                if (data_[pos - d] == data_[pos]) {
                    consider(best, {TokenKind::SingleByte, 1, d}, kLiteralBits - kSingleByteBits);
                    break;
                }
        }
        if (last != 0 && last <= pos) {
            std::uint32_t len = match_length(pos, pos - last);
            if (len >= kMinGamma)
                consider(best, {TokenKind::RepeatMatch, len, 0},
                         static_cast<int>(kLiteralBits * len) - static_cast<int>(repeat_match_bits(len)));
        }
        if (pos + 1 < size_) {
            std::uint32_t p = head2_[key2(pos)];
            if (p != kNone && pos - p <= kShortMaxDistance)
                consider_match(best, static_cast<std::uint32_t>(pos - p),
                               std::min(match_length(pos, p), kShortMaxLength));
        }
        if (pos + 2 < size_) {
            const std::uint32_t h = hash3(pos);
            const std::uint64_t *bucket = &slots_[std::size_t{h} * depth_];
            const std::uint32_t here = head4(pos);
            std::uint32_t k = newest_[h];
            for (unsigned n = 0; n < depth_; ++n) {
                const std::uint64_t slot = bucket[k];
                if (slot == kEmptySlot)
                    break;
                const std::uint32_t p = static_cast<std::uint32_t>(slot);
                if (((static_cast<std::uint32_t>(slot >> 32) ^ here) & 0xFFFF) == 0)
                    consider_match(best, static_cast<std::uint32_t>(pos - p), match_length(pos, p));
                k = k == 0 ? depth_ - 1 : k - 1;
            }
        }
        return best;
    }

    const std::uint8_t *data_;
    std::size_t history_;
    std::size_t begin_;
    std::size_t size_;  // the segment's end: no match reads past it
    GreedyParams params_;
    const unsigned depth_;
    const unsigned hash_bits_;
    std::vector<std::uint64_t> slots_;  // depth_ per hash: a ring, newest_ its latest slot
    std::vector<std::uint32_t> newest_;
    std::vector<std::uint32_t> head2_;
};

}  // namespace

void parse_greedy(const std::uint8_t *data, std::size_t size, const GreedyParams &params,
                  const std::function<void(std::vector<Token> &)> &sink,
                  const std::function<void(std::size_t)> &progress)
{
    const std::size_t segment = std::max<std::size_t>(params.segment_size, 1);
    const std::size_t count = size > 1 ? (size - 2) / segment + 1 : 0;
    const unsigned workers =
        static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(params.threads, count)));
    auto parse = [&](std::size_t i) {
        const std::size_t begin = 1 + i * segment;
        const std::size_t end = std::min(size, begin + segment);
        const std::size_t history = begin - std::min(begin, params.history_size);
        return GreedyParser(data, history, begin, end, params).run();
    };
    if (workers == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<Token> part = parse(i);
            sink(part);
            if (progress)
                progress(std::min(size, 1 + (i + 1) * segment));
        }
        return;
    }
    // Workers take segments in order; this thread writes each out as soon as it and all
    // before it are done, so only the segments in flight are held: a worker runs at most
    // two segments per worker ahead of the writing.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<Token>> results(count);
    std::vector<bool> done(count, false);
    std::size_t next = 0, written = 0;
    std::exception_ptr error;
    auto work = [&] {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return next >= count || error || next < written + 2 * workers; });
                if (next >= count || error)
                    return;
                i = next++;
            }
            std::vector<Token> tokens;
            std::exception_ptr failed;
            try {
                tokens = parse(i);
            } catch (...) {
                failed = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (failed && !error)
                error = failed;
            results[i] = std::move(tokens);
            done[i] = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workers; ++t)
        threads.emplace_back(work);
    try {
        while (written < count) {
            std::vector<Token> part;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return done[written] || error; });
                if (error)
                    break;
                part = std::move(results[written]);
                std::vector<Token>().swap(results[written]);
                ++written;
                changed.notify_all();
            }
            sink(part);
            if (progress)
                progress(std::min(size, 1 + written * segment));
        }
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!error)
            error = std::current_exception();
        changed.notify_all();
    }
    for (std::thread &t : threads)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

}  // namespace quorvel::lz
