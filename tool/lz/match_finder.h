// First stage of the optimal parse: for every position, the nearest earlier occurrence of
// each match length ("for this length, no closer distance exists"), found on a suffix
// array of the whole window.
//
// The suffix array and its longest-common-prefix array describe the lcp-interval tree: a
// node is a range of suffixes that share a prefix of its lcp, its children the longer
// shared prefixes inside it. Walking positions in text order, each node remembers the
// last position whose suffix lay below it. When a position arrives, the nodes on its path
// to the root hold, at each shared length, the closest earlier occurrence; a node whose
// remembered position is more recent than every deeper node's gives one more match, shorter
// and closer than the previous. The walk then marks the whole path with the new position.
//
// Lengths in the tree are capped at kMaxTreeLength so that no path is longer than that;
// the longest match found is then extended by comparing bytes.
#ifndef QUORVEL_TOOL_LZ_MATCH_FINDER_H
#define QUORVEL_TOOL_LZ_MATCH_FINDER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quorvel::lz {

struct Match {
    std::uint32_t length;
    std::uint32_t distance;
};

// For every position of a window, the previous position whose three bytes hash alike
// (0xFFFFFFFF: none), so that the earlier occurrences of a position's first three bytes
// are found by walking back from it. Unlike the match finder's list, which holds only the
// closest distance for each length, the walk meets the farther distances too: a distance
// that a later match uses again may be worth taking at a few more bits.
struct OccurrenceChain {
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    std::size_t begin = 0;            // the absolute position of prev[0]
    std::vector<std::uint32_t> prev;  // absolute positions
    // With `hashes`: the hash of bytes [begin, begin + i) at i, so that whether two places
    // start the same L bytes is one test (same_bytes), on a copy of thousands of bytes as
    // on one of three. Empty without.
    std::vector<std::uint32_t> prefix_hash;
    static constexpr std::uint32_t kHashBase = 0x9E3779B1u;

    // Positions [begin, end) of data.
    OccurrenceChain(const std::uint8_t *data, std::size_t begin, std::size_t end, bool hashes = false);

    // kHashBase to the power n, for same_bytes at length n.
    static std::uint32_t hash_step(std::uint32_t n);
    // Whether the n bytes at x and y hash alike, `step` being hash_step(n): where they do
    // not, the bytes differ. Positions from begin on, the bytes within end.
    bool same_bytes(std::size_t x, std::size_t y, std::uint32_t n, std::uint32_t step) const
    {
        const std::uint32_t *hx = &prefix_hash[x - begin], *hy = &prefix_hash[y - begin];
        return hx[n] - hx[0] * step == hy[n] - hy[0] * step;
    }
};

class MatchFinder {
public:
    // Lengths the tree tells apart. Deeper paths cost time on every position of a long run
    // of one byte value; matches longer than this are rare enough that only the closest
    // one needs its real length.
    static constexpr std::uint32_t kMaxTreeLength = 255;

    // Largest window: its node numbers fit the 24 bits of a node's parent.
    static constexpr std::size_t kMaxWindow = std::size_t{1} << 24;

    // Builds the tree over window[0..size), at most kMaxWindow bytes. The window must
    // outlive the finder. With `forks`, the finder also keeps an order of its nodes for
    // fork_at, in the suffix array's table (4 bytes a position, only where forks are made).
    // With `beside`, a thread of the finder's own faults in the tables of the tree pass
    // while the suffix array is sorted, then runs `beside` (whose error the constructor
    // throws); without it all of the work is done on the calling thread.
    MatchFinder(const std::uint8_t *window, std::size_t size, bool forks = false,
                const std::function<void()> &beside = {});

    // Visits the next position (positions are visited once each, from 0 upwards) and
    // writes up to max_matches of its matches to out, longest and farthest first, each
    // shorter and closer than the one before. Returns how many were written. With
    // max_matches = 0 the position is only recorded for later positions.
    std::size_t advance(Match *out, std::size_t max_matches);

    std::size_t position() const { return pos_; }

    // A finder that lists the matches of the positions from `pos` on exactly as this one
    // would once it got there, so that the walks of later stretches of a window run beside
    // this one's. It shares this finder's tree shape and leaf table, which must outlive it,
    // and holds its own copy of the nodes, each with the latest position before `pos`
    // below it. This finder must not have advanced yet (its walk changes the nodes and
    // gives the leaf table back), and must have been built with `forks`. Costs one pass
    // over the positions before `pos` and two over the nodes, and 8 bytes a node.
    std::unique_ptr<MatchFinder> fork_at(std::size_t pos) const;

private:
    MatchFinder(const MatchFinder &base, std::size_t pos);

    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    void build(std::vector<std::int32_t> &sa, bool forks);
    std::uint32_t extend(std::uint32_t pos, std::uint32_t distance);

    const std::uint8_t *window_;
    std::size_t size_;
    std::size_t pos_ = 0;
    // Per position: the deepest node whose range holds its suffix (a fork reads its
    // base's through leaf_ and holds none).
    std::vector<std::uint32_t> leaf_parent_;
    const std::uint32_t *leaf_ = nullptr;
    // Per node: parent, last position visited below it and shared length side by side,
    // since the walk reads them on every node of the path (one cache miss, not three).
    // The parent and the length share a word: 8 bytes a node instead of 12, a tenth of
    // the encoder's peak on a DLL. A window holds fewer than 2^24 nodes (kMaxWindow).
    struct Node {
        std::uint32_t parent : 24;
        std::uint32_t length : 8;
        std::uint32_t last;
    };
    std::vector<Node> nodes_;
    // Every node but the root in the order the tree pass closed them, each before its
    // parent (kept with `forks` only), written over the suffix array as it is read.
    std::vector<std::int32_t> closed_;
    std::size_t closed_count_ = 0;
    // Inside a run of one byte value each position's path is the previous one's, and all
    // of it but the deepest nodes already holds the previous position. The walk stops at
    // the first node holding pos - 1 and leaves the rest of the path "pending": every
    // ancestor of pending_node_ really holds pending_last_. The next walk that would
    // read one of them (a node shorter than the pending node) first writes them out.
    std::uint32_t pending_node_ = 0;  // kRoot: nothing pending
    std::uint32_t pending_last_ = 0;
    // The pending node's length, 0 when none is pending (every other node is longer than
    // the root's 0): one comparison per node of the walk, not a test and a load.
    std::uint32_t pending_length_ = 0;
    void write_pending();
    void release_walked(std::size_t pos);
    std::size_t released_ = 0;  // leaf_parent_ below this position is returned to the system
    // The last match extended past the tree's lengths.
    std::uint32_t extended_pos_ = kNone;
    std::uint32_t extended_distance_ = 0;
    std::uint32_t extended_length_ = 0;
};

}  // namespace quorvel::lz

#endif
