#include "match_finder.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

#include <divsufsort.h>
#include <sys/mman.h>
#include <unistd.h>

namespace quorvel::lz {
namespace {

constexpr std::uint32_t kRoot = 0;
constexpr std::size_t kPrefetchAhead = 4;
// Positions walked between two returns of the walked part of leaf_parent_ to the system.
constexpr std::size_t kReleaseStep = std::size_t{1} << 16;

// Longest common prefix of each suffix with the one before it in suffix order, capped,
// written over `phi` in text order (the permuted lcp): in text order each value is at
// least the previous one less one, so the byte comparisons add up to O(n). The tree pass
// reads it through the suffix array, in place: no table in suffix order to fault in.
// The scan stops at the cap: the next position's bound, one less, still holds.
void permuted_lcp(const std::uint8_t *text, std::size_t n, const std::vector<std::int32_t> &sa, std::uint32_t cap,
                  std::vector<std::uint32_t> &phi)
{
    constexpr std::uint32_t kFirst = 0xFFFFFFFFu;  // the first suffix in order: none before it
    phi.resize(n);
    phi[static_cast<std::size_t>(sa[0])] = kFirst;
    for (std::size_t r = 1; r < n; ++r)
        phi[static_cast<std::size_t>(sa[r])] = static_cast<std::uint32_t>(sa[r - 1]);
    std::size_t l = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = phi[i];
        if (j == kFirst) {
            l = 0;
            phi[i] = 0;
            continue;
        }
        const std::size_t limit = std::min<std::size_t>(cap, n - std::max(i, j));
        while (l < limit && text[i + l] == text[j + l])
            ++l;
        phi[i] = static_cast<std::uint32_t>(l);
        if (l > 0)
            --l;
    }
}

}  // namespace

namespace {

// 64K heads: the walk checks the bytes anyway, and a small table stays in the cache.
constexpr unsigned kHeadBits = 16;

// Each head holds the window's last position of its hash, as Head (all ones: none). A
// window of fewer than 65,535 positions takes heads of 16 bits: half the pages to fault in,
// which on a small input cost more than the whole chain's loop.
template <typename Head>
void link_occurrences(const std::uint8_t *data, std::size_t begin, std::size_t end, std::uint32_t *prev)
{
    constexpr Head none = static_cast<Head>(~Head{0});
    std::vector<Head> head(std::size_t{1} << kHeadBits, none);
    for (std::size_t p = begin; p + 2 < end; ++p) {
        const std::uint32_t v = data[p] | data[p + 1] << 8 | static_cast<std::uint32_t>(data[p + 2]) << 16;
        Head &h = head[(v * 2654435761u) >> (32 - kHeadBits)];
        prev[p - begin] = h == none ? OccurrenceChain::kNone : static_cast<std::uint32_t>(begin + h);
        h = static_cast<Head>(p - begin);
    }
}

}  // namespace

OccurrenceChain::OccurrenceChain(const std::uint8_t *data, std::size_t begin, std::size_t end, bool hashes)
    : begin(begin), prev(end - begin, kNone)
{
    if (hashes) {
        // Modulo 2^32: equal bytes always hash alike, and the few unequal ones that do
        // only cost the comparison that tells them apart.
        prefix_hash.resize(end - begin + 1);
        std::uint32_t h = 0;
        prefix_hash[0] = 0;
        for (std::size_t p = begin; p < end; ++p)
            prefix_hash[p - begin + 1] = h = h * kHashBase + data[p];
    }
    if (end - begin < 3)  // no position has three bytes: no table to fault in
        return;
    if (end - begin < 0xFFFF)
        link_occurrences<std::uint16_t>(data, begin, end, prev.data());
    else
        link_occurrences<std::uint32_t>(data, begin, end, prev.data());
}

std::uint32_t OccurrenceChain::hash_step(std::uint32_t n)
{
    std::uint32_t step = 1, base = kHashBase;
    for (; n != 0; n >>= 1, base *= base)
        if (n & 1)
            step *= base;
    return step;
}

namespace {

// Faults in the whole pages of [p, p + bytes) at once, without writing them. Only a hint:
// a kernel without it leaves them to fault in as they are written.
void populate(void *p, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace

MatchFinder::MatchFinder(const std::uint8_t *window, std::size_t size, bool forks, const std::function<void()> &beside)
    : window_(window), size_(size)
{
    if (size == 0 || size > kMaxWindow)
        throw std::length_error("lz: match window size out of range");
    std::vector<std::int32_t> sa(size);
    // A tree of n leaves has fewer than n inner nodes: room for all of them, so that the
    // nodes are never copied to a larger table (images fill more than half of it); only
    // the pages written take memory.
    nodes_.reserve(size);
    // The leaf table and the nodes are faulted in beside the suffix sort, which takes far
    // longer: on a 26 KB bitmap they were 58 faults of about 3.5 us each that no chunk
    // could start before. The nodes' room only on a forked window, which is small: a
    // large one fills a half to two thirds of it, and the rest would be held for nothing.
    std::exception_ptr beside_error;
    std::thread helper;
    if (beside)
        helper = std::thread([&] {
            try {
                leaf_parent_.resize(size);
                if (forks)
                    populate(nodes_.data(), size * sizeof(Node));
                beside();
            } catch (...) {
                beside_error = std::current_exception();
            }
        });
    const int sorted = divsufsort(window, sa.data(), static_cast<std::int32_t>(size));
    if (helper.joinable())
        helper.join();
    if (beside_error)
        std::rethrow_exception(beside_error);
    if (sorted != 0)
        throw std::runtime_error("lz: suffix sorting failed");
    build(sa, forks);
    leaf_ = leaf_parent_.data();
}

std::unique_ptr<MatchFinder> MatchFinder::fork_at(std::size_t pos) const
{
    if (closed_.empty())
        throw std::logic_error("lz: fork of a match finder built without forks");
    return std::unique_ptr<MatchFinder>(new MatchFinder(*this, pos));
}

// A node's latest position before `pos` is the latest of its own leaves and its children's:
// the nodes are taken in the order the tree pass closed them, each before its parent.
// Each fork sorted the nodes by length for that instead (0.82 M instructions a fork on
// a 26 KB bitmap, 0.51 M with the order).
MatchFinder::MatchFinder(const MatchFinder &base, std::size_t pos)
    : window_(base.window_), size_(base.size_), pos_(pos), leaf_(base.leaf_), nodes_(base.nodes_)
{
    for (Node &v : nodes_)
        v.last = kNone;
    for (std::size_t q = 0; q < pos; ++q)
        nodes_[leaf_[q]].last = static_cast<std::uint32_t>(q);  // q rises: the latest stays
    for (std::size_t k = 0; k < base.closed_count_; ++k) {
        const Node &v = nodes_[static_cast<std::uint32_t>(base.closed_[k])];
        Node &up = nodes_[v.parent];
        // kNone + 1 wraps to 0, below every position: the larger of the two, without a branch.
        up.last = std::max(up.last + 1, v.last + 1) - 1;
    }
}

// One pass over the suffix array with a stack of open nodes, the usual bottom-up walk of
// the lcp-interval tree. After boundary r (between suffixes r-1 and r) the top node's
// length equals lcp[r].
void MatchFinder::build(std::vector<std::int32_t> &sa, bool forks)
{
    const std::size_t n = size_;
    // The lcp pass's table becomes leaf_parent_: one table of 4 bytes a position faulted
    // in, not two. Boundary r reads the lcp of suffix sa[r] before the pass overwrites it
    // with that position's node at boundary r + 1.
    permuted_lcp(window_, n, sa, kMaxTreeLength, leaf_parent_);
    nodes_.push_back({kRoot, 0, kNone});
    auto new_node = [&](std::uint8_t length) {
        nodes_.push_back({kRoot, length, kNone});
        return static_cast<std::uint32_t>(nodes_.size() - 1);
    };
    // The nodes in the order they close, when kept; else one slot written over and over.
    // They go over the suffix array, whose pages are in already (a table of their own
    // took 16 more faults on a 26 KB bitmap): boundary r creates at most one node, so by
    // its end at most r nodes are closed, in slots 0 to r - 1, entries it has read.
    std::int32_t scratch;
    std::int32_t *const order = forks ? sa.data() : &scratch;
    const std::size_t step = forks ? 1 : 0;
    std::size_t count = 0;
    auto close = [&](std::uint32_t node, std::uint32_t parent) {
        nodes_[node].parent = parent;
        order[count] = static_cast<std::int32_t>(node);
        count += step;
    };
    std::vector<std::uint32_t> open{kRoot};
    for (std::size_t r = 1; r < n; ++r) {
        const std::uint8_t h = static_cast<std::uint8_t>(leaf_parent_[static_cast<std::size_t>(sa[r])]);
        const std::size_t prev_leaf = static_cast<std::size_t>(sa[r - 1]);
        std::uint32_t top = open.back();
        if (h > nodes_[top].length) {
            open.push_back(new_node(h));
            leaf_parent_[prev_leaf] = open.back();
            continue;
        }
        leaf_parent_[prev_leaf] = top;
        while (h < nodes_[open.back()].length) {
            std::uint32_t closed = open.back();
            open.pop_back();
            std::uint32_t below = open.back();
            if (h > nodes_[below].length) {
                open.push_back(new_node(h));
                close(closed, open.back());
                break;
            }
            close(closed, below);
        }
    }
    leaf_parent_[static_cast<std::size_t>(sa[n - 1])] = open.back();
    for (std::size_t k = open.size() - 1; k > 0; --k)
        close(open[k], open[k - 1]);
    closed_count_ = count;
    if (forks)
        closed_ = std::move(sa);
    // No shrink_to_fit: the reserved room past the last node was never written, so it
    // holds no memory, and a copy would fault in every node's page once more.
}

// Each position reads its own entry of leaf_parent_ once: the pages of the positions
// walked already (4 bytes a byte of the window, the largest table beside the nodes) go back
// to the system while the rest of the window is parsed, beside the parse workers' scratch.
void MatchFinder::release_walked(std::size_t pos)
{
    if (leaf_parent_.empty())
        return;  // a fork's table is its base's
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(leaf_parent_.data() + released_) + page - 1) & ~(page - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(leaf_parent_.data() + pos) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);  // only a hint: nothing to do if refused
    released_ = pos;
}

void MatchFinder::write_pending()
{
    for (std::uint32_t node = nodes_[pending_node_].parent; node != kRoot; node = nodes_[node].parent)
        nodes_[node].last = pending_last_;
    pending_node_ = kRoot;
    pending_length_ = 0;
}

// Inside a long repeat each position finds the same distance as the one before, one byte
// shorter; knowing that keeps a run of n bytes from costing n * n / 2 comparisons.
std::uint32_t MatchFinder::extend(std::uint32_t pos, std::uint32_t distance)
{
    std::uint32_t length = kMaxTreeLength;
    if (distance == extended_distance_ && extended_pos_ + 1 == pos && extended_length_ > kMaxTreeLength)
        length = extended_length_ - 1;
    else {
        const std::size_t limit = size_ - pos;
        while (length < limit && window_[pos + length] == window_[pos - distance + length])
            ++length;
    }
    extended_pos_ = pos;
    extended_distance_ = distance;
    extended_length_ = length;
    return length;
}

std::size_t MatchFinder::advance(Match *out, std::size_t max_matches)
{
    const std::uint32_t pos = static_cast<std::uint32_t>(pos_++);
    std::size_t count = 0;
    std::uint32_t nearest_end = 0;  // one past the closest earlier position listed so far
    // The next positions' first nodes are known now; fetching them early hides most of
    // the cache miss that starts each walk.
    if (pos + kPrefetchAhead < size_)
        __builtin_prefetch(&nodes_[leaf_[pos + kPrefetchAhead]], 1);
    if ((pos & (kReleaseStep - 1)) == 0 && pos > 0)
        release_walked(pos);
    for (std::uint32_t node = leaf_[pos]; node != kRoot; node = nodes_[node].parent) {
        Node &v = nodes_[node];
        if (v.length < pending_length_)
            write_pending();
        const std::uint32_t last = v.last;
        v.last = pos;
        // Most nodes of a path hold a position no closer than a deeper node's (on the long
        // periodic runs of images, 50 of a path's 58): one test for them. kNone, above
        // every position, passes it, and so does pos - 1: a deeper node holding it would
        // have ended the walk, so every position listed is farther.
        if (last < nearest_end)
            continue;
        if (last == kNone)
            continue;
        if (count < max_matches) {
            nearest_end = last + 1;
            std::uint32_t length = v.length;
            if (length == kMaxTreeLength)
                length = extend(pos, pos - last);
            out[count++] = {length, pos - last};
        }
        // The previous position is the closest there is, and every node above holds it
        // too: none of them has a closer match, and all of them now stand for pos.
        if (last + 1 == pos) {
            pending_node_ = node;
            pending_length_ = v.length;
            pending_last_ = pos;
            return count;
        }
    }
    return count;
}

}  // namespace quorvel::lz
