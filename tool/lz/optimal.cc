#include "optimal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "copied.h"
#include "stream_writer.h"

namespace quorvel::lz {
namespace {

constexpr unsigned kMaxArrivals = 256;  // the slot index of an arrival is one byte
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kNoPosition = Arrival::kNoPosition;
// Most bits one more byte of length adds to a match: a gamma step of 2, or 3 where a short
// match of 3 becomes a long match of 4.
constexpr std::uint32_t kMaxLengthStepBits = 3;
// How far back a distance is handed from one earlier match to the one before it. Chains
// of "match, literals, match with the same distance" rarely run deeper than this, and the
// search behind each link costs a byte comparison.
constexpr unsigned kMaxHandBackDepth = 10;
// Arrivals, the cheapest first, whose last distance the earlier occurrences of a
// position's bytes are handed back for: more gain nothing measurable on the corpus.
constexpr unsigned kOccurrenceArrivals = 4;
// The earlier occurrences are also offered at the position itself, at their full length,
// when the bytes after the copy come from the same distance again after one or two that
// differ, so that a repeat could follow a literal or two; positions whose longest listed
// match reaches this length are left out (their matches seldom end in such a pattern: 8
// instead gained 54 bytes less on the corpus, 16 made gpl-3.txt a byte larger, and
// walking at every position took a tenth more time).
constexpr std::uint32_t kBackSoonLongest = 12;
// Where the bytes that such a repeat would copy have a listed match this much longer than
// the repeat, the match codes them (four more bytes are worth more than the distance bits
// the repeat saves), and the occurrence is not offered: fewer offers that do not pay
// left the parse 83 bytes smaller on the corpus (2 and 8 instead of 4: 21 and 32).
constexpr std::uint32_t kLongerLaterMatch = 4;
// Earlier positions whose bytes copy from the same distance too are offered the same copy,
// longer, up to this many back: their own walk may not reach that occurrence (it lies
// deeper in their chain). 16 gained 285 bytes on the corpus, 64 only 17 more.
constexpr std::uint32_t kBackSoonEarlier = 16;
// Where a position's longest listed match is three bytes, its copies that a repeat takes
// up again are looked for this much deeper in the chain (only those: the occurrences
// handed back to the arrivals stay at the level's depth). Three bytes occur often, so the
// occurrence that a repeat continues lies deep; at longer matches, and deeper, the walk
// costs more than it finds: 48 at every position whose longest match is under 12 bytes
// saved 208 bytes on the corpus for 1.1 times the time, under 6 bytes 164 for 1.08 times.
constexpr unsigned kBackSoonShortDepth = 48;
constexpr std::uint32_t kBackSoonShortLongest = 4;
// How deep find_longer_copy walks the occurrence chain (on header-metro.bmp the copy that
// pays lies 5,946 occurrences back, its first rows), and how many candidates it compares
// at most: where zeros fill a DLL, most of the chain passes the test of one byte, and
// comparing each took lz32.dll (12 KB) to 1.55 times the instructions; with 64, 4 bytes
// more over the corpus and 34 other files than with no bound. Where the window's bytes
// are hashed (inputs under 1 MB), a candidate counts only once its first bytes, as many as
// the longest so far and one more, hash alike: header-metro.bmp's copy of 3,922 bytes lies
// behind some 3,600 rows that copy the byte past the closest copy's 332 but not every byte
// before, and is found only so (748 bytes instead of 752, with the chunk border at its end).
constexpr unsigned kLongCopyDepth = 8192;
constexpr unsigned kLongCopyCompares = 64;
// Copies across one byte that differs (hand_back_gapped_copies): how far before the chunk
// their earlier places are looked for, since each chunk hashes that stretch again (with
// 24 arrivals, 32 KiB saved 51 bytes more on the corpus and the unseen files, for 1.025
// times the instructions on riched20 instead of 1.019; 8 KiB 36 fewer, 1.016); how many
// places with the same bytes around the gap a position walks back over; chunks shorter
// than this (the stretches around the seams) do not pay for the hashing of that history.
constexpr std::size_t kGappedHistory = std::size_t{16} << 10;
constexpr unsigned kGappedDepth = 16;
constexpr std::size_t kGappedMinChunk = 1024;
// Parses that keep fewer arrivals than this have no room for these copies: with 8 (level
// 7) the corpus and the unseen files came out 14 bytes larger, with 12 (level 8) 46 bytes
// smaller but iphlpapi.dll 17 larger.
constexpr unsigned kGappedMinArrivals = 16;
constexpr unsigned kGappedHeadBits = 14;
// Where a listed match that starts at a gapped copy's start is longer than it by more
// than this, that match codes the copy, the gap and more, and the copy is not handed
// back (longer by any: 27 bytes more on the corpus and the unseen files, by more than 1:
// 6 more, than by more than 2).
constexpr std::uint32_t kGappedLongerListed = 2;
// Copies across two bytes, the first of which differs: how far before the chunk their
// chain starts (none: 17 bytes less gained on the corpus and the unseen files, 16 KiB: 2
// more, for three times the cost of 4 KiB, which is 1.002 times the instructions), and how
// deep it is walked (the latest place with the same hash). Deeper walks crowd the
// arrivals: 2, 4 and 8 deep (without the history) gained 9, 9 and -2 bytes more, each
// leaving d3dx11_42.dll a byte or two larger, 8 also msvcrt.dll.
constexpr std::size_t kWideGapHistory = std::size_t{4} << 10;
constexpr unsigned kWideGapDepth = 1;
constexpr unsigned kWideGapHeadBits = 13;
// Copies of two or three bytes before the byte that differs (a 24-bit bitmap's pixels
// with one colour changed, rows apart), keyed on the two bytes before it and the two
// after, in a chain of their own: in the first one, keyed on two bytes fewer, they lay
// too deep behind the places whose four bytes before the gap copy too, and keying that
// one on two bytes left gpl-3.txt a byte larger. Walked 4 deep (1, 2, 8, 16: 73, 22, -2
// and 4 bytes more over the corpus and 34 other files than 4; header-idle-24bit.bmp 35
// bytes smaller, riched20 16, the total 312), for 1.014 to 1.018 times the instructions.
constexpr unsigned kShortGapDepth = 4;
constexpr unsigned kShortGapHeadBits = 14;
// How many literals before a listed match a copy from its distance may end
// (hand_back_copies_before): 2, 4, 6 and 8 saved 98, 134, 161 and 176 bytes over the
// corpus and 34 other files, none larger, for 1.010 to 1.017 times the instructions at 4
// and 1.015 to 1.023 at 6. At every position, not only after literals: 3 saved 14 bytes
// more than after literals, for 1.05 times the instructions.
constexpr unsigned kCopyBeforeGap = 4;
// Later starts of a copy handed back from its start (hand_back_further).
constexpr std::size_t kShiftedStarts = 2;
// The chain holds positions from the history's start in 16 bits.
constexpr std::size_t kGappedMaxChunk = 0xFFFF - kGappedHistory;
// Distances handed back per position: 2 on average over the corpus, 20 to 40 on the
// heaviest chunks of the DLLs (sorted in place); a worker's plan counts 6, plus the
// per-position marker and two bucket bounds. The heavy chunks are few and rarely parsed
// at the same time, and their room is given back after each (kHandBackKeptPerPosition).
constexpr std::size_t kPlannedHandedBack = 6;
constexpr std::size_t kHandBackBytesPerPosition = kPlannedHandedBack * sizeof(HandedBack) + 12;
// Slots per position whose history a worker's plan counts (parse_scratch_bytes).
constexpr std::size_t kPlannedHistorySlots = 20;
// Handed-back distances per position whose room a worker keeps from one chunk to the next.
constexpr std::size_t kHandBackKeptPerPosition = 8;
// Handed-back distances per position from which a chunk is heavy and passes the pool's
// gate (HeavyGate): cryptui.dll's heaviest chunks hand back 68 a position (4.5 MB), and
// several at once took it to 35.7 bytes per input byte. With two heavy chunks at once,
// from 16 a position: 30.6 (msvcrt.dll 27.4 instead of 30.2, comdlg32.dll 26.0 instead of
// 28.1), for 1.21 times the wall time on msvcrt.dll, 1.12 on cryptui.dll and 1.19 on
// comdlg32.dll (0.72, 0.90 and 0.73 times xz -9e's), the same streams; from 32 a
// position: 1.04 times, but cryptui.dll at 34.3; from 24: 31.5.
constexpr std::size_t kHeavyPerPosition = 16;
static_assert(sizeof(HandedBack) == 8 && sizeof(Arrival) == 16, "the scratch's layout is planned for these sizes");

unsigned arrivals_kept(const ParseParams &p)
{
    return std::clamp(p.arrivals, 1u, kMaxArrivals);
}

// Words of history per position that a worker's plan counts (parse_scratch_bytes): half
// its slots, at most kPlannedHistorySlots, as Links of three words.
std::size_t planned_history_words(std::size_t slots)
{
    return (std::min<std::size_t>(slots, kPlannedHistorySlots) + 1) / 2 * 3;
}

// Positions the ring of full arrivals holds: a power of two above the farthest that an
// offer reaches but for a few single ones (a repeat or a match longer than the nice
// length), which wait apart.
std::size_t ring_positions(const ParseParams &p)
{
    std::size_t ring = 2;
    while (ring <= p.nice_length)
        ring *= 2;
    return ring;
}

bool follows_literal(const Arrival &a)
{
    return a.kind == TokenKind::Literal || a.kind == TokenKind::SingleByte;
}

// One chunk's parse, as one class in one file (the longest of the tool's, on purpose): its
// passes share the chunk's scratch and its offers are the encoder's hot loop, which the
// compiler inlines only within a file.
class ChunkParser {
public:
    ChunkParser(const std::uint8_t *data, const ChunkMatches &m, const ParseParams &p,
                ParseScratch &scratch)
        : data_(data), m_(m), stride_(arrivals_kept(p)), n_(stride_), p_(p), costs_(scratch.costs),
          history_begin_(scratch.history_begin), history_(scratch.history),
          extra_(scratch.handed_back), handed_(scratch.last_handed),
          bucket_begin_(scratch.bucket_begin), bucket_fill_(scratch.bucket_fill)
    {
        if (m.end - m.begin > Arrival::kMaxChunk)
            throw std::length_error("lz: parse chunk of " + std::to_string(m.end - m.begin) +
                                    " positions is longer than an arrival can record");
        if (p.hand_back && m.end - m.begin > HandedBack::kMaxOffset)
            throw std::length_error("lz: parse chunk of " + std::to_string(m.end - m.begin) +
                                    " positions is longer than a handed-back distance can record");
        if (p.hand_back && p.nice_length > HandedBack::kMaxLength)
            throw std::invalid_argument("lz: nice length " + std::to_string(p.nice_length) +
                                        " is longer than a handed-back distance can record");
        const std::size_t ring = ring_positions(p);
        ring_mask_ = ring - 1;
        costs_.resize(ring * stride_);
        // Only the arrivals of reached slots are ever read, so last chunk's stay.
        if (scratch.arrival_capacity < costs_.size()) {
            scratch.arrivals.reset(new Arrival[costs_.size()]);
            scratch.arrival_capacity = costs_.size();
        }
        arrivals_ = scratch.arrivals.get();
        cost_table_ = costs_.data();
        extra_.clear();
        gate_ = scratch.heavy_gate;
        heavy_entries_ = kHeavyPerPosition * (m.end - m.begin);
    }

    // Two forward passes: the first finds, for matches whose distance an earlier match
    // could also have used, the chance to code the later one as a repeat match, and adds
    // that distance to the earlier position's candidates; the second parses with them.
    std::vector<Token> run()
    {
        // Leaves the gate however the parse ends.
        struct Leave {
            ChunkParser &p;
            ~Leave() { p.leave_gate(); }
        } leave{*this};
        if (p_.hand_back) {
            handed_.assign(m_.end - m_.begin, 0);
            recent_.fill(~std::uint64_t{0});
            // The slots past n_ stay unreached in this pass, and are never read.
            if (p_.hand_back_arrivals != 0)
                n_ = std::min(stride_, p_.hand_back_arrivals);
            hand_back_gapped_copies();
            forward(true);
            n_ = stride_;
            merge_handed_back();
        }
        forward(false);
        // A few chunks of a DLL hand back ten times the average, up to 5 MiB; kept for the
        // next chunk, that room would stay with each worker that once parsed one.
        if (extra_.capacity() > kHandBackKeptPerPosition * (m_.end - m_.begin))
            std::vector<HandedBack>().swap(extra_);
        leave_gate();  // the heavy room is given back
        std::vector<Token> tokens = backtrack();
        take_up_later_distances(tokens);
        return tokens;
    }

private:
    // The arrivals of the positions that offers may still reach, [pos, pos + ring), are
    // kept in full in a ring; of the positions behind it only what later readers need of
    // the slots a visit kept: the first pass's hand-back, where the last distance of each
    // arrival after a literal was set and copied (a Link), and the backward walk, each
    // slot's token and where it came from (a Step). A table of every slot of every
    // position was 5 MiB a worker at level 9; this history 0.5 MiB on average, 2 MiB on
    // the heaviest chunks of the DLLs.
    struct Link {
        std::uint32_t rep, rep_pos, copy_pos;
    };
    struct Step {
        std::uint32_t rep;
        std::uint32_t length : 21;
        std::uint32_t from : 8;
        TokenKind kind : 3;
    };
    std::uint32_t *cost_at(std::size_t pos) { return &cost_table_[(pos & ring_mask_) * stride_]; }
    Arrival *arrival_at(std::size_t pos) { return &arrivals_[(pos & ring_mask_) * stride_]; }
    template <typename Record> const Record *history_at(std::size_t pos, unsigned &count) const
    {
        static_assert(sizeof(Record) % sizeof(std::uint32_t) == 0 && alignof(Record) <= alignof(std::uint32_t));
        const std::size_t i = pos - m_.begin;
        count = (history_begin_[i + 1] - history_begin_[i]) / (sizeof(Record) / sizeof(std::uint32_t));
        return reinterpret_cast<const Record *>(history_.data() + history_begin_[i]);
    }
    // Room for `count` more records at the history's end, history_end_ (the caller moves
    // it past what it wrote): one test per visit, not a capacity test per word. The vector
    // only grows, kHistoryStep words at a time, and keeps its size from chunk to chunk:
    // resizing it at every visit, which zero-fills the new words, was 2 % of the parse's
    // instructions (riched20). A step writes only a few pages more than the history needs.
    template <typename Record> std::uint32_t *grow(unsigned count)
    {
        const std::size_t need = history_end_ + count * (sizeof(Record) / sizeof(std::uint32_t));
        if (need > history_.size())
            history_.resize(need + kHistoryStep);
        return history_.data() + history_end_;
    }
    static constexpr std::size_t kHistoryStep = 4096;
    template <typename Record> static std::uint32_t *keep(std::uint32_t *out, const Record &r)
    {
        std::memcpy(out, &r, sizeof r);
        return out + sizeof r / sizeof(std::uint32_t);
    }

    // Makes the ring hold the positions up to `until`: each comes in unreached, then
    // takes the offers that reached past the ring to it, in the order they were made
    // (all of them before any offer from within the ring).
    void fill_ring(std::size_t until)
    {
        for (; ring_end_ <= until; ++ring_end_) {
            static_assert(kUnreached == 0xFFFFFFFFu, "a cost of all one bits");
            std::memset(cost_at(ring_end_), 0xFF, n_ * sizeof(std::uint32_t));
            while (!far_.empty() && far_.front().target == ring_end_) {
                std::pop_heap(far_.begin(), far_.end(), FarOffer::later);
                const FarOffer &f = far_.back();
                take(ring_end_, f.cost, f.arrival);
                far_.pop_back();
            }
        }
    }

    // The slots a visit kept, as the later readers will find them. An arrival without a
    // last distance hands nothing back.
    void record(std::size_t pos, const Arrival *s, unsigned used, bool hand_back)
    {
        for (; history_filled_ <= pos - m_.begin; ++history_filled_)
            history_begin_[history_filled_] = static_cast<std::uint32_t>(history_end_);
        std::uint32_t *out;
        if (hand_back) {
            out = grow<Link>(used);
            for (unsigned k = 0; k < used; ++k)
                if (follows_literal(s[k]) && s[k].rep != 0)
                    out = keep(out, Link{s[k].rep, s[k].rep_pos, s[k].copy_pos});
        } else {
            out = grow<Step>(used);
            for (unsigned k = 0; k < used; ++k)
                out = keep(out, Step{s[k].rep, s[k].length, s[k].from, s[k].kind});
        }
        history_end_ = static_cast<std::size_t>(out - history_.data());
    }

    void forward(bool hand_back)
    {
        repeat_credit_ = !hand_back;
        previous_visit_ = 0;
        far_.clear();
        far_sequence_ = 0;
        history_end_ = 0;
        history_begin_.resize(m_.end - m_.begin + 2);
        history_filled_ = 0;
        ring_end_ = m_.begin;
        fill_ring(std::min(m_.end, m_.begin + ring_mask_));
        cost_at(m_.begin)[0] = 0;
        // Length 0 marks the start: no token of this parse came before it.
        arrival_at(m_.begin)[0] = {m_.initial_rep, kNoPosition, kNoPosition, 0, 0, TokenKind::Literal};
        std::size_t skip_until = m_.begin;
        for (std::size_t pos = m_.begin; pos < m_.end; ++pos) {
            fill_ring(std::min(m_.end, pos + ring_mask_));
            if (pos < skip_until || cost_at(pos)[0] == kUnreached)
                continue;
            visiting_ = pos;
            skip_until = visit(pos, hand_back);
            if (hand_back && gate_ && !in_gate_ && extra_.size() > heavy_entries_)
                enter_gate();
        }
        for (; history_filled_ < history_begin_.size(); ++history_filled_)
            history_begin_[history_filled_] = static_cast<std::uint32_t>(history_end_);
    }

    // An arrival that costs more than the cheapest one at its position by more than a
    // new match at its last distance would cost can only win through a repeat match that
    // the cheapest arrival could replace by that new match, so it is not kept. (Exact when
    // the match finder lists that distance there; it mostly does.) The pass that makes the
    // parse counts the repeat's own bits too (repeat_credit_).
    bool outweighed(std::uint32_t cost, std::uint32_t rep, std::uint32_t cheapest) const
    {
        return outweighed_by(cost, outweigh_bound(rep), cheapest);
    }
    std::uint32_t outweigh_bound(std::uint32_t rep) const
    {
        return rep != 0 ? long_distance_bits(rep) - repeat_credit(rep) : 0;
    }
    // The same with the bound at that last distance given. In 64 bits an unreached
    // cheapest outweighs nothing without a test of its own.
    static bool outweighed_by(std::uint32_t cost, std::uint32_t distance_bits, std::uint32_t cheapest)
    {
        return cost > std::uint64_t{cheapest} + distance_bits;
    }

    // A repeat of L bytes costs 4 + gamma(L) bits; a new match at its distance, which the
    // cheapest arrival may start, that distance's bits and at most gamma(L). So a repeat
    // saves at most the distance's bits less 4, and an arrival whose excess over the
    // cheapest is that much or more can at best tie with the cheapest from there on: it is
    // dropped. The lengths that no new match at the distance can code save at most what
    // the literals they replace cost less the repeat's 6 bits: two bytes 12 (from
    // kMidLimit, where a match needs 3 and the distance costs at least 16 bits), three
    // bytes 21 (from kFarLimit, where it needs 4 and costs at least 24): there one bit
    // more is kept.
    // Only in the pass that makes the parse: the first pass's arrivals carry distances
    // back to the matches that set them, where a repeat is not the point (there the
    // tighter bound cost 0.01 % of the corpus; in the last pass it frees slots and saves
    // 166 bytes, for 3 to 5 % fewer instructions).
    unsigned repeat_credit(std::uint32_t rep) const
    {
        if (!repeat_credit_)
            return 0;
        return rep >= kFarLimit ? 4 : 5;
    }

    // Keeps the slots of a position sorted by cost, at most one per last distance. Most
    // offers are turned away on the costs alone; that test is inlined where offers are
    // made, the insertion is not, so the hot loops carry no call for a refused offer.
    __attribute__((always_inline)) void offer(std::size_t pos, std::uint32_t cost, const Arrival &a)
    {
        if (pos - visiting_ > ring_mask_) {
            offer_far(pos, cost, a);
            return;
        }
        take(pos, cost, a);
    }

    __attribute__((always_inline)) void take(std::size_t pos, std::uint32_t cost, const Arrival &a)
    {
        std::uint32_t *c = cost_at(pos);
        if (c[n_ - 1] <= cost || outweighed(cost, a.rep, c[0]))
            return;
        insert(c, arrival_at(pos), cost, a);
    }

    // A match within the ring (no longer than the nice length, which the ring exceeds),
    // its arrival built only once the costs let it in.
    // `bound`: the excess over the cheapest up to which an arrival with last distance d is
    // kept (outweighed), worked out once for every length.
    __attribute__((always_inline)) void take_match(std::size_t pos, std::uint32_t cost, std::uint32_t d,
                                                   std::uint32_t bound, std::uint32_t at_pos,
                                                   std::uint32_t len, TokenKind kind)
    {
        std::uint32_t *c = cost_at(pos);
        if (c[n_ - 1] <= cost || outweighed_by(cost, bound, c[0]))
            return;
        insert(c, arrival_at(pos), cost, {d, at_pos, at_pos, len, 0, kind});
    }

    // A token from slot k of the visited position that keeps its last distance, within
    // the ring; its arrival built only once the costs let it in.
    // `bound`: outweigh_bound of its last distance.
    __attribute__((always_inline)) void take_slot(std::size_t pos, std::uint32_t cost, const Arrival &from,
                                                  std::uint32_t bound, std::uint32_t copy_pos, std::uint32_t len,
                                                  unsigned k, TokenKind kind)
    {
        std::uint32_t *c = cost_at(pos);
        if (c[n_ - 1] <= cost || outweighed_by(cost, bound, c[0]))
            return;
        insert(c, arrival_at(pos), cost, {from.rep, from.rep_pos, copy_pos, len, static_cast<std::uint8_t>(k), kind});
    }

    __attribute__((noinline)) void offer_far(std::size_t pos, std::uint32_t cost, const Arrival &a)
    {
        far_.push_back({pos, far_sequence_++, cost, a});
        std::push_heap(far_.begin(), far_.end(), FarOffer::later);
    }

    __attribute__((noinline)) void insert(std::uint32_t *c, Arrival *s, std::uint32_t cost, const Arrival &offered)
    {
        // A copy, and a pointer per table: the compiler otherwise reloads the offer's last
        // distance at every slot (the slots might hold it) and scales an index for each
        // table, 9 instructions per slot where 7 do.
        const Arrival a = offered;
        const std::uint32_t rep = a.rep;
        const std::uint32_t *ck = c;
        const Arrival *sk = s;
        // Among arrivals of the same cost the farther last distance goes first: a new
        // match at it would cost more, so a repeat from it saves more, and the last slots
        // are the first to be pushed out (the corpus 33 bytes smaller than in the order
        // of offers, 77 larger than the nearest first).
        for (; *ck < cost; ++ck, ++sk)
            if (sk->rep == rep)
                return;
        // Ties apart: a second test per slot in the loop above cost 2 % more instructions
        // in the insertions, for the same output.
        for (; *ck == cost; ++ck, ++sk) {
            if (sk->rep == rep)
                return;
            if (sk->rep < rep)
                break;
        }
        const std::size_t k = static_cast<std::size_t>(ck - c);
        const std::uint32_t *const last = c + (n_ - 1);
        while (ck < last && *ck != kUnreached && sk->rep != rep)
            ++ck, ++sk;
        const std::size_t j = static_cast<std::size_t>(ck - c);
        // A few slots at most: a loop, not a call to memmove.
        for (std::size_t i = j; i > k; --i) {
            c[i] = c[i - 1];
            s[i] = s[i - 1];
        }
        c[k] = cost;
        s[k] = a;
    }

    std::uint32_t common_length(std::size_t pos, std::uint32_t distance, std::uint32_t limit) const
    {
        return static_cast<std::uint32_t>(copied_forward(data_ + pos, data_ + pos - distance, limit));
    }

    // Where a copy from distance d that covers [start, end) starts: back from `start` over
    // every byte before it that d copies too, within the chunk, while the copy stays
    // shorter than `cap`.
    std::size_t copy_start(std::size_t start, std::uint32_t d, std::size_t end, std::size_t cap) const
    {
        while (start > m_.begin && start - 1 >= d && data_[start - 1] == data_[start - 1 - d] && end - start < cap)
            --start;
        return start;
    }

    std::uint32_t two_bytes(std::size_t pos) const
    {
        std::uint16_t w;
        std::memcpy(&w, data_ + pos, sizeof w);
        return w;
    }

    // The bytes at pos .. pos + 2 as one number; reads the byte after them too.
    std::uint32_t three_bytes(std::size_t pos) const
    {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::uint32_t w;
        std::memcpy(&w, data_ + pos, sizeof w);
        return w & 0xFFFFFFu;
#else
        return data_[pos] | data_[pos + 1] << 8 | static_cast<std::uint32_t>(data_[pos + 2]) << 16;
#endif
    }

    bool single_byte_fits(std::size_t pos) const
    {
        if (data_[pos] == 0)
            return true;
#if defined(__SSE2__)
        // The fifteen bytes before at once, a load that ends at pos itself (the byte that
        // always matches, masked out).
        if (pos >= kSingleByteMaxDistance) {
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data_ + pos - kSingleByteMaxDistance));
            const __m128i equal = _mm_cmpeq_epi8(before, _mm_set1_epi8(static_cast<char>(data_[pos])));
            return (_mm_movemask_epi8(equal) & 0x7FFF) != 0;
        }
#endif
        std::size_t reach = std::min<std::size_t>(pos, kSingleByteMaxDistance);
        for (std::size_t d = 1; d <= reach; ++d)
            if (data_[pos - d] == data_[pos])
                return true;
        return false;
    }

    // Whether every repeat match from this arrival was offered already from an earlier
    // position, and cheaper: the arrival came by a byte that its last distance also
    // copies (the repeat match one byte earlier saves that byte's 7 or 9 bits for at most
    // 2 more length bits), or by a match at that distance (one longer match codes both
    // for fewer bits).
    bool rep_covered_before(std::size_t pos, const Arrival &a) const
    {
        if (a.length == 0)
            return false;  // the start: what came before was not parsed here
        // Every match: a long match or a repeat at that distance and a repeat after it
        // are one longer match. A short match and a repeat after it cost 15 bits and the
        // repeat's length; one long match at the same distance (under 128: 12 bits and
        // at most two more length bits) from the short match's start ends in the same
        // place and state, and was offered there unless a closer distance reached that
        // length. On the bitmaps these were nine in ten of all repeat offers; on the
        // corpus dropping them changes no stream.
        if (!follows_literal(a))
            return true;
        return a.rep != 0 && pos - 1 >= a.rep && data_[pos - 1] == data_[pos - 1 - a.rep];
    }

    // Offers a new-distance match of every length in [from_length, top] that the format
    // can code at distance d; `thin`: of the long ones only those whose gamma length is
    // one below a power of two (one more byte costs two bits), and top. No top is longer
    // than the nice length (a longer match is taken whole), so every offer lands in the
    // ring. Inlined: a call per listed match and handed-back distance was 1.6 % of
    // wizard-llama.bmp's instructions.
    __attribute__((always_inline)) void offer_match(std::size_t pos, std::uint32_t base, std::uint32_t d,
                     std::uint32_t from_length, std::uint32_t top, bool thin = false)
    {
        const std::uint32_t at_pos = static_cast<std::uint32_t>(pos);
        std::uint32_t len = from_length;
        // The distance's bits and length adjustment are the same for every length.
        const std::uint32_t distance_bits = long_distance_bits(d);
        const std::uint32_t bound = distance_bits - repeat_credit(d);
        if (d <= kShortMaxDistance)
            for (; len <= top && len <= kShortMaxLength; ++len)
                take_match(pos + len, base + kShortMatchBits, d, bound, at_pos, len, TokenKind::ShortMatch);
        const std::uint32_t adjust = long_length_adjust(d);
        const std::uint32_t distance_cost = base + distance_bits;
        len = std::max(len, kMinGamma + adjust);
        if (thin) {
            if (len > top)
                return;
            // Straight from one such gamma length to the next (g -> 2g + 1), from the
            // first at or above len (all ones up to len's top bit): stepping through every
            // length to test each was a fifth of the bitmaps' instructions.
            for (std::uint32_t g = ~0u >> __builtin_clz(len - adjust); g + adjust < top; g = 2 * g + 1)
                take_match(pos + g + adjust, distance_cost + gamma_bits(g), d, bound, at_pos, g + adjust, TokenKind::LongMatch);
            take_match(pos + top, distance_cost + gamma_bits(top - adjust), d, bound, at_pos, top, TokenKind::LongMatch);
            return;
        }
        for (; len <= top; ++len)
            take_match(pos + len, distance_cost + gamma_bits(len - adjust), d, bound, at_pos, len, TokenKind::LongMatch);
    }

    // offer_match at one length, inlined: most handed-back copies are offered at their
    // full length only.
    __attribute__((always_inline)) void offer_length(std::size_t pos, std::uint32_t base, std::uint32_t d, std::uint32_t len)
    {
        const std::uint32_t bound = long_distance_bits(d) - repeat_credit(d);
        const std::uint32_t at_pos = static_cast<std::uint32_t>(pos);
        if (d <= kShortMaxDistance && len <= kShortMaxLength)
            take_match(pos + len, base + kShortMatchBits, d, bound, at_pos, len, TokenKind::ShortMatch);
        else if (len >= long_min_length(d))
            take_match(pos + len, base + long_match_bits(d, len), d, bound, at_pos, len, TokenKind::LongMatch);
    }

    // Offers the byte at pos, as a literal or a single-byte match, from each of the
    // position's `used` slots.
    __attribute__((always_inline)) void offer_one_byte(std::size_t pos, const std::uint32_t *c, const Arrival *s,
                                                       unsigned used, const std::uint32_t *bound)
    {
        const bool single = single_byte_fits(pos);
        const unsigned one_cost = single ? kSingleByteBits : kLiteralBits;
        const TokenKind one_kind = single ? TokenKind::SingleByte : TokenKind::Literal;
        // The costs rise from slot to slot: once the next position's slots are all
        // cheaper than one of these offers, they are for the rest too.
        // take_slot with the next position's tables looked up once.
        std::uint32_t *const next = cost_at(pos + 1);
        Arrival *const next_arrivals = arrival_at(pos + 1);
        for (unsigned k = 0; k < used; ++k) {
            const std::uint32_t cost = c[k] + one_cost;
            if (next[n_ - 1] <= cost)
                break;
            if (!outweighed_by(cost, bound[k], next[0]))
                insert(next, next_arrivals, cost,
                       {s[k].rep, s[k].rep_pos, s[k].copy_pos, 1, static_cast<std::uint8_t>(k), one_kind});
        }
    }

    // Whether a copy that starts at one of the next few positions ends past `end`: a long
    // copy taken whole from here would cover the start of a longer one (the first bytes of
    // a run of zeros, copied from far away, before the run copies itself).
    bool next_reaches_past(std::size_t pos, std::size_t end) const
    {
        for (std::size_t q = pos + 1; q <= pos + kPeekAhead && q < m_.end; ++q) {
            const std::size_t i = q - m_.begin;
            if (m_.offsets[i] != m_.offsets[i + 1] &&
                q + std::min<std::size_t>(m_.matches[m_.offsets[i]].length, m_.end - q) > end)
                return true;
        }
        return false;
    }
    // Over the corpus and 34 other files 62 bytes less, none larger (cabinet.dll 9,
    // qwave.dll 6, winscard.dll 5), for no more instructions; 2 positions gained 5 bytes
    // less, 8 and 16 the same as 4.
    static constexpr std::size_t kPeekAhead = 4;

    // Where a copy taken whole from pos ends: the next position to visit, `end`, or the
    // next one, reached by the byte here, where a longer copy starts within kPeekAhead.
    // Out of line: rare, and visit, which inlines its offers, grew 1 % slower with it.
    __attribute__((noinline)) std::size_t past_whole(std::size_t pos, std::size_t end, const std::uint32_t *c,
                                                     const Arrival *s, unsigned used, const std::uint32_t *bound)
    {
        if (!next_reaches_past(pos, end))
            return end;
        offer_one_byte(pos, c, s, used, bound);
        return pos + 1;
    }

    // Offers every token that starts at pos; returns the first position that still needs
    // a visit (past a match taken whole).
    std::size_t visit(std::size_t pos, bool hand_back)
    {
        std::uint32_t *c = cost_at(pos);
        Arrival *s = arrival_at(pos);
        const std::uint32_t at_pos = static_cast<std::uint32_t>(pos);
        const std::uint32_t limit = static_cast<std::uint32_t>(m_.end - pos);
        const Match *first = m_.matches.data() + m_.offsets[pos - m_.begin];
        const Match *last = m_.matches.data() + m_.offsets[pos - m_.begin + 1];

        // Slots that a cheaper arrival came to outweigh after they were offered are
        // dropped here.
        // Each kept slot's bound is worked out here once for all the offers from it.
        std::uint32_t *const bound = bounds_.data();
        bound[0] = outweigh_bound(s[0].rep);
        unsigned used = 1;
        for (unsigned k = 1; k < n_ && c[k] != kUnreached; ++k) {
            const std::uint32_t b = outweigh_bound(s[k].rep);
            if (!outweighed_by(c[k], b, c[0])) {
                // Slots before the first dropped one stay where they are.
                if (used != k) {
                    c[used] = c[k];
                    s[used] = s[k];
                }
                bound[used++] = b;
            }
        }
        // Slots past the last reached one are free already.
        for (unsigned k = used; k < n_ && c[k] != kUnreached; ++k)
            c[k] = kUnreached;
        record(pos, s, used, hand_back);
        // The other slots' repeat lengths are measured only where a repeat is offered:
        // most arrivals on the bitmaps came by a match, whose repeats were offered
        // before, and their runs of hundreds of bytes took a sixth of the instructions.
        const std::uint32_t rep_length = s[0].rep != 0 ? common_length(pos, s[0].rep, limit) : 0;
        const std::uint32_t longest_match = first != last ? std::min(first->length, limit) : 0;
        if (hand_back && longest_match >= kMinGamma)
            extend_back(pos, first->distance, longest_match);
        if (hand_back && longest_match >= MatchFinder::kMaxTreeLength)
            find_longer_copy(pos, first->distance, longest_match, limit);

        // A long enough match from the cheapest arrival is taken as it is: weighing every
        // way to cut it costs time for bits that do not show at these lengths. The
        // positions it covers are not visited, unless a longer copy starts within the
        // next kPeekAhead: then the next position is, reached by the byte here.
        if (rep_length >= p_.nice_length && rep_length >= longest_match) {
            offer(pos + rep_length, c[0] + repeat_match_bits(rep_length),
                  {s[0].rep, s[0].rep_pos, at_pos, rep_length, 0, TokenKind::RepeatMatch});
            return past_whole(pos, pos + rep_length, c, s, used, bound);
        }
        if (longest_match >= p_.nice_length) {
            offer(pos + longest_match, c[0] + long_match_bits(first->distance, longest_match),
                  {first->distance, at_pos, at_pos, longest_match, 0, TokenKind::LongMatch});
            // Each dearer arrival whose last distance copies that far too is offered its
            // repeat, which costs the distance's bits less than the match (d3dx11_42.dll:
            // a repeat of 2,663 bytes after a literal, where the cheapest arrival came by
            // a short match). 10 bytes less over the corpus and 34 other files, none larger.
            for (unsigned k = 1; k < used; ++k) {
                if (s[k].rep == 0)
                    continue;
                const std::uint32_t length = common_length(pos, s[k].rep, limit);
                if (length >= p_.nice_length)
                    offer(pos + length, c[k] + repeat_match_bits(length),
                          {s[k].rep, s[k].rep_pos, at_pos, length, static_cast<std::uint8_t>(k), TokenKind::RepeatMatch});
            }
            return past_whole(pos, pos + longest_match, c, s, used, bound);
        }

        if (hand_back) {
            unsigned occurrence_targets;
            const unsigned targets = hand_back_targets(s, used, occurrence_targets);
            // Without a listed match of three bytes there is no earlier occurrence either.
            if (m_.occurrences && longest_match >= 3)
                walk_occurrences(pos, occurrence_targets, longest_match < kBackSoonLongest,
                                 longest_match < kBackSoonShortLongest);
            if (follows_literal(s[0]))
                for (const Match *m = first; m != last; ++m)
                    hand_back_copies_before(pos, m->distance);
            if (targets != 0) {
                const HandBackTables t = hand_back_tables();
                for (const Match *m = first; m != last; ++m)
                    for (unsigned i = 0; i < targets; ++i)
                        if (targets_[i].rep != m->distance)
                            hand_back_at(t, targets_[i], m->distance, 0);
            }
        }

        offer_one_byte(pos, c, s, used, bound);

        for (unsigned k = 0; k < used; ++k) {
            if (rep_covered_before(pos, s[k]))
                continue;
            const std::uint32_t length =
                k == 0 ? rep_length : s[k].rep != 0 ? common_length(pos, s[k].rep, limit) : 0;
            const std::uint32_t top = std::min(length, p_.nice_length);
            // Up to the nice length every repeat lands in the ring.
            for (std::uint32_t len = kMinGamma; len <= top; ++len)
                take_slot(pos + len, c[k] + repeat_match_bits(len), s[k], bound[k], at_pos, len, k, TokenKind::RepeatMatch);
            if (length > top)
                offer(pos + length, c[k] + repeat_match_bits(length),
                      {s[k].rep, s[k].rep_pos, at_pos, length, static_cast<std::uint8_t>(k), TokenKind::RepeatMatch});
        }

        // A new distance costs the same from every slot, and leaves the same state, so
        // only the cheapest slot starts one. Each length goes to the closest distance
        // that reaches it: farther ones cost more and only differ in the last distance
        // they leave, which the handed-back distances below cover where it matters.
        const std::uint32_t base = c[0];
        // A distance that also copied the byte before was offered from there, one byte
        // longer, for at most kMaxLengthStepBits more; if this position's cheapest arrival
        // costs at least that much more than the one before, those offers win already.
        // The first pass keeps them too: skipping them there whenever they repeat a
        // distance gave a worse first parse, which handed back more distances that
        // did not pay (0.02 % larger and a fifteenth slower, with farther occurrences).
        const bool after_visit = previous_visit_ + 1 == pos && base >= previous_cheapest_ + kMaxLengthStepBits;
        // Short of that, when this arrival is still no cheaper than the one before, the
        // same distance from there reached every end, one byte longer, for no more bits
        // wherever that byte costs none (the gamma length does not grow), with the same
        // last distance: only the ends where it grows, and the farthest, are offered
        // again. On the bitmaps, where long matches run everywhere, a quarter of the time.
        const bool step_free = previous_visit_ + 1 == pos && base >= previous_cheapest_;
        previous_visit_ = pos;
        previous_cheapest_ = base;
        std::uint32_t covered = 1;
        for (const Match *m = last; m != first;) {
            --m;
            const std::uint32_t d = m->distance;
            const std::uint32_t top = std::min(m->length, limit);
            // The cheapest arrival's own distance is a repeat match, cheaper and leaving
            // the same state.
            const bool copied_before = pos - 1 >= d && data_[pos - 1] == data_[pos - 1 - d];
            if (d != s[0].rep && !(after_visit && copied_before))
                offer_match(pos, base, d, covered + 1, top, step_free && copied_before);
            covered = std::max(covered, top);
        }
        if (!hand_back && next_extra_ < extra_.size()) {
            const std::size_t offset = pos - m_.begin;
            while (next_extra_ < extra_.size() && extra_[next_extra_].offset < offset)
                ++next_extra_;
            for (; next_extra_ < extra_.size() && extra_[next_extra_].offset == offset; ++next_extra_) {
                const HandedBack &m = extra_[next_extra_];
                // A full copy handed back at the longest a HandedBack holds may run on.
                const std::uint32_t top = m.full_only && m.length == HandedBack::kMaxLength
                                              ? common_length(pos, m.distance, limit)
                                              : std::min<std::uint32_t>(m.length, limit);
                if (top > p_.nice_length) {
                    // Past the ring's reach: one offer, which may wait apart.
                    offer(pos + top, base + long_match_bits(m.distance, top),
                          {m.distance, at_pos, at_pos, top, 0, TokenKind::LongMatch});
                    continue;
                }
                if (m.full_only)
                    offer_length(pos, base, m.distance, top);
                else
                    offer_match(pos, base, m.distance, kMinGamma, top);
            }
        }
        return pos + 1;
    }

    // The match finder's lengths stop at 255, and at that depth it keeps the closest
    // distance only: a farther one that copies thousands of bytes (a bitmap's row stride
    // beside a run of period 3) shows up only where the closer ones end, in the middle of
    // its copy. Where the longest match here also copied the bytes before, it is handed
    // back to where its copy starts, at its full length, once per copy (every position of
    // it that is visited finds the same).
    void extend_back(std::size_t pos, std::uint32_t d, std::uint32_t length)
    {
        if (pos == m_.begin || pos - 1 < d || data_[pos - 1] != data_[pos - 1 - d])
            return;
        if (d == extended_distance_ && pos + length == extended_end_)
            return;
        extended_distance_ = d;
        extended_end_ = pos + length;
        const std::size_t start = copy_start(pos - 1, d, pos, HandedBack::kMaxLength);
        // Past the nice length too: the match from here would otherwise stop in the middle
        // of the one taken whole, whose positions are not visited.
        const std::uint32_t full = std::min<std::uint32_t>(length + static_cast<std::uint32_t>(pos - start),
                                                           HandedBack::kMaxLength);
        extra_.push_back({d, static_cast<std::uint32_t>(start - m_.begin), full, true});
    }

    // Where the closest copy reaches the finder's cap, a farther one may run on for
    // thousands of bytes more (the first rows of a bitmap drawn again lower down, behind
    // closer copies of single rows) and stay hidden at every position of its copy, so
    // that extend_back never meets it either. The occurrence chain is walked deeper for
    // it, once per copy: a candidate must match the byte just past the longest so far
    // before its bytes are compared.
    void find_longer_copy(std::size_t pos, std::uint32_t d, std::uint32_t length, std::uint32_t limit)
    {
        if (!m_.occurrences || length >= limit)
            return;
        if (d == searched_distance_ && pos + length == searched_end_)
            return;
        searched_distance_ = d;
        searched_end_ = pos + length;
        // Inside the copy found last the same copy would be found again.
        if (pos > longer_start_ && pos < longer_end_)
            return;
        const OccurrenceChain &chain = *m_.occurrences;
        if (pos < chain.begin)
            return;
        std::uint32_t best = length, best_distance = 0;
        unsigned compared = 0;
        // With the window's hashes a candidate is compared only where its first best + 1
        // bytes hash as this position's do: on the rows of a bitmap most candidates copy
        // the first bytes and the last, and differ in the middle.
        const bool hashed = !chain.prefix_hash.empty();
        std::uint32_t step = hashed ? OccurrenceChain::hash_step(best + 1) : 0;
        std::uint32_t x = chain.prev[pos - chain.begin];
        for (unsigned depth = 0; x != OccurrenceChain::kNone && depth < kLongCopyDepth; ++depth) {
            if (data_[x + best] == data_[pos + best] && (!hashed || chain.same_bytes(x, pos, best + 1, step))) {
                if (++compared > kLongCopyCompares)
                    break;
                const std::uint32_t distance = static_cast<std::uint32_t>(pos - x);
                const std::uint32_t len = common_length(pos, distance, limit);
                if (len > best) {
                    best = len;
                    best_distance = distance;
                    if (best == limit)
                        break;
                    if (hashed)
                        step = OccurrenceChain::hash_step(best + 1);
                }
            }
            x = x >= chain.begin ? chain.prev[x - chain.begin] : OccurrenceChain::kNone;
        }
        if (best_distance == 0)
            return;
        longer_start_ = pos;
        longer_end_ = pos + best;
        extra_.push_back({best_distance, static_cast<std::uint32_t>(pos - m_.begin),
                          std::min<std::uint32_t>(best, HandedBack::kMaxLength), true});
    }

    // Where the cheapest way here came by literals, a copy of two bytes or more from the
    // distance of a listed match here, ending one to kCopyBeforeGap bytes before, could
    // have set that distance: a match there, the literals, then a repeat here, instead of
    // the literals and a new match. The hand-back to the arrivals finds it only where a
    // match set their last distance, not over literals. Handed back at its full length,
    // once per end and distance.
    void hand_back_copies_before(std::size_t pos, std::uint32_t d)
    {
        for (unsigned gap = 1; gap <= kCopyBeforeGap; ++gap) {
            if (pos < m_.begin + 2 + gap)
                return;
            const std::size_t end = pos - gap;  // the byte that differs
            if (end < d + 2)
                return;
            if (data_[end] == data_[end - d] || data_[end - 1] != data_[end - 1 - d] ||
                data_[end - 2] != data_[end - 2 - d])
                continue;
            const std::uint64_t key = static_cast<std::uint64_t>(end) << 32 | d;
            std::uint64_t &seen = before_seen_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kBeforeSeenBits)];
            if (seen == key)
                continue;
            seen = key;
            const std::size_t start = copy_start(end - 2, d, end, MatchFinder::kMaxTreeLength);
            extra_.push_back({d, static_cast<std::uint32_t>(start - m_.begin), static_cast<std::uint32_t>(end - start), true});
        }
    }

    // The arrival's last distance came from a match and may have been repeated since; the
    // match (at rep_pos), or the latest repeat (at copy_pos, which could become a new
    // match instead), could have used distance d too. Either way the later match at d
    // becomes a repeat.
    __attribute__((always_inline)) void hand_back_to(std::uint32_t rep_pos, std::uint32_t copy_pos,
                                                     std::uint32_t d, unsigned depth)
    {
        hand_back_distance(rep_pos, d, depth);
        if (copy_pos != rep_pos)
            hand_back_distance(copy_pos, d, depth);
    }

    // The matches listed here hold only the closest distance per length; farther
    // occurrences of the same bytes cost a few more bits, but the token that set the last
    // distance of one of the cheapest arrivals may have been able to use one of them, and
    // this position could then take a repeat. Walking back the occurrences of the first
    // three bytes finds them. The same walk finds, for this position itself, the farther
    // occurrences that a repeat could take up again after a literal or two (`back_soon`).
    // `targets`: how many of targets_, those of the first kOccurrenceArrivals slots.
    void walk_occurrences(std::size_t pos, unsigned targets, bool back_soon, bool deeper)
    {
        const OccurrenceChain &chain = *m_.occurrences;
        if (pos + 2 >= m_.end || pos < chain.begin)
            return;
        if (targets == 0 && !back_soon)
            return;
        const HandBackTables t = hand_back_tables();
        const std::uint32_t limit = std::min<std::uint32_t>(static_cast<std::uint32_t>(m_.end - pos), p_.nice_length);
        // The walks of the positions that always walk were made ahead, side by side.
        if (back_soon) {
            if (pos >= walked_end_)
                walk_ahead(pos);
            const WalkedList &w = walked_[pos - walked_begin_];
            const std::uint32_t *d = walked_distances_.data() + (pos - walked_begin_) * walk_room_;
            for (unsigned i = 0; i < w.found; ++i) {
                if (i < w.shallow)
                    for (unsigned k = 0; k < targets; ++k)
                        if (targets_[k].rep != d[i])
                            hand_back_at(t, targets_[k], d[i], 0);
                offer_if_back_soon(pos, d[i], limit);
            }
            return;
        }
        std::uint32_t x = chain.prev[pos - chain.begin];
        // The first three bytes as one word: an occurrence x lies before pos, so the word
        // read there ends by pos + 2, inside the chunk.
        const std::uint32_t key = data_[pos] | data_[pos + 1] << 8 | static_cast<std::uint32_t>(data_[pos + 2]) << 16;
        const unsigned deepest = deeper ? std::max(p_.occurrence_depth, kBackSoonShortDepth) : p_.occurrence_depth;
        for (unsigned depth = 0; x != OccurrenceChain::kNone && depth < deepest; ++depth) {
            if (three_bytes(x) == key) {
                const std::uint32_t d = static_cast<std::uint32_t>(pos - x);
                if (depth < p_.occurrence_depth)
                    for (unsigned i = 0; i < targets; ++i)
                        if (targets_[i].rep != d)
                            hand_back_at(t, targets_[i], d, 0);
            }
            x = x >= chain.begin ? chain.prev[x - chain.begin] : OccurrenceChain::kNone;
        }
    }

    // The occurrences of the next kWalkAhead positions from `from` on whose walk does not
    // depend on the arrivals (those that offer the copies a repeat takes up again: every
    // visit of theirs walks), their chains walked a step at a time side by side. One walk
    // is a chain of dependent loads, each a cache miss on a DLL (a quarter of msvcrt.dll's
    // time on one thread); side by side their misses overlap, as long as no branch on a
    // loaded value is mispredicted (a branch on each place's match, which one in five
    // places misses at random, kept them apart).
    __attribute__((noinline)) void walk_ahead(std::size_t from)
    {
        const OccurrenceChain &chain = *m_.occurrences;
        const std::size_t to = std::min(m_.end, from + kWalkAhead);
        walked_begin_ = from;
        walked_end_ = to;
        const unsigned shallow = p_.occurrence_depth;
        const unsigned deep = std::max(p_.occurrence_depth, kBackSoonShortDepth);
        walk_room_ = deep;
        if (walked_distances_.size() < kWalkAhead * walk_room_)
            walked_distances_.resize(kWalkAhead * walk_room_);
        struct Walker {
            std::uint32_t x, key, at, found;
            WalkedList *list;
            std::uint32_t *out;
        };
        // The walks of the level's depth, and the deep ones.
        std::array<Walker, kWalkAhead> level, deeper;
        unsigned levels = 0, deepers = 0;
        for (std::size_t pos = from; pos < to; ++pos) {
            WalkedList &w = walked_[pos - from];
            w = {0, 0};
            const std::size_t i = pos - m_.begin;
            const std::uint32_t limit = static_cast<std::uint32_t>(m_.end - pos);
            const std::uint32_t longest = m_.offsets[i] != m_.offsets[i + 1]
                                              ? std::min(m_.matches[m_.offsets[i]].length, limit) : 0;
            // What visit and walk_occurrences ask of a walk made here.
            if (longest < 3 || longest >= kBackSoonLongest || pos + 2 >= m_.end || pos < chain.begin)
                continue;
            const std::uint32_t x = chain.prev[pos - chain.begin];
            if (x == OccurrenceChain::kNone)
                continue;
            const Walker walker = {x, data_[pos] | data_[pos + 1] << 8 | static_cast<std::uint32_t>(data_[pos + 2]) << 16,
                                   static_cast<std::uint32_t>(pos), 0, &w,
                                   walked_distances_.data() + (pos - from) * walk_room_};
            if (longest < kBackSoonShortLongest && deep > shallow)
                deeper[deepers++] = walker;
            else
                level[levels++] = walker;
        }
        const std::uint32_t *const prev = chain.prev.data();
        const std::uint32_t begin = static_cast<std::uint32_t>(chain.begin);
        // One step of each walk; a walk whose chain ends leaves (seldom: the branch is
        // foreseen, and the loads of the others go on meanwhile). Whether this place
        // matches is added, not branched on: one in five does not, at random.
        auto step = [&](Walker *w, unsigned &count, bool within_level) {
            for (unsigned k = 0; k < count;) {
                Walker &v = w[k];
                v.out[v.found] = v.at - v.x;
                v.found += three_bytes(v.x) == v.key;
                v.x = prev[v.x - begin];
                if (v.x == OccurrenceChain::kNone) {
                    if (within_level)
                        v.list->shallow = v.found;
                    v.list->found = v.found;
                    v = w[--count];
                    continue;
                }
                ++k;
            }
        };
        for (unsigned depth = 0; depth < shallow && levels + deepers != 0; ++depth) {
            step(level.data(), levels, true);
            step(deeper.data(), deepers, true);
        }
        for (unsigned k = 0; k < levels; ++k)
            level[k].list->shallow = level[k].list->found = level[k].found;
        for (unsigned k = 0; k < deepers; ++k)
            deeper[k].list->shallow = deeper[k].found;
        for (unsigned depth = shallow; depth < deep && deepers != 0; ++depth)
            step(deeper.data(), deepers, false);
        for (unsigned k = 0; k < deepers; ++k)
            deeper[k].list->found = deeper[k].found;
    }

    // A copy from an occurrence that the match list does not show (a closer one reaches
    // as far) may still pay where the bytes after it copy from the same distance again
    // soon: the match, a literal, then a repeat match of two bytes or more, which costs 6
    // bits where the two literals cost 18; or two literals and a repeat of three (two bytes
    // after two literals gained less than the time they took). Only the copy's full length
    // leads there (a shorter one would leave a repeat that a longer match does for fewer
    // bits), so only that length is offered. Handing back from the later position finds it
    // only where that distance is the closest copy of the later bytes, which for two or
    // three bytes it seldom is.
    // `limit`: the longest copy at pos, up to the chunk's end and the nice length.
    void offer_if_back_soon(std::size_t pos, std::uint32_t d, std::uint32_t limit)
    {
        const std::uint32_t len = common_length(pos, d, limit);
        const std::size_t after_one = pos + len + 1;
        std::size_t back;  // where the repeat would start
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Nine in ten of these copies have neither (riched20, gpl-3.txt, and seven per
        // byte of riched20 are tried): the bytes after the copy are compared eight at once
        // where the chunk holds them, one word for both tests.
        if (after_one + 8 <= m_.end) {
            std::uint64_t x, y;
            std::memcpy(&x, data_ + after_one, 8);
            std::memcpy(&y, data_ + after_one - d, 8);
            const std::uint64_t differ = x ^ y;
            if ((differ & 0xFFFF) == 0)
                back = after_one;
            else if ((differ & 0xFFFFFF00) == 0)
                back = after_one + 1;
            else
                return;
        } else
#endif
        if (after_one + 2 <= m_.end && data_[after_one] == data_[after_one - d] &&
            data_[after_one + 1] == data_[after_one + 1 - d])
            back = after_one;
        else if (after_one + 4 <= m_.end && common_length(after_one + 1, d, 3) == 3)
            back = after_one + 1;
        else
            return;
        const std::size_t i = back - m_.begin;
        if (m_.offsets[i] != m_.offsets[i + 1]) {
            const std::uint32_t listed = m_.matches[m_.offsets[i]].length;
            const std::uint32_t repeat = common_length(back, d, std::min<std::size_t>(listed, m_.end - back));
            if (listed >= repeat + kLongerLaterMatch)
                return;
        }
        extra_.push_back({d, static_cast<std::uint32_t>(pos - m_.begin), len, true});
        // The positions of a run that copies from d all find the same copy's end, the
        // first one of them offers it to the run before it.
        const std::uint64_t end_and_distance = static_cast<std::uint64_t>(pos + len) << 32 | d;
        std::uint64_t &seen = soon_seen_[(end_and_distance * 0x9E3779B97F4A7C15ull) >> (64 - kSoonSeenBits)];
        if (seen == end_and_distance)
            return;
        seen = end_and_distance;
        for (std::uint32_t k = 1; k <= kBackSoonEarlier && pos - k >= m_.begin && pos - k >= d &&
                                  data_[pos - k] == data_[pos - k - d];
             ++k) {
            const std::uint32_t longer = std::min<std::uint32_t>(
                len + k, std::min<std::size_t>(m_.end - (pos - k), p_.nice_length));
            extra_.push_back({d, static_cast<std::uint32_t>(pos - k - m_.begin), longer, true});
        }
    }

    // A copy may pay where the bytes after it copy from the same distance again after one
    // byte that differs: a match, a literal, then a repeat match. The occurrence walk finds
    // such distances among the latest occurrences of a position's first three bytes, but
    // in an exact parse of gpl-3.txt and wizard-llama.bmp over every distance the ones that
    // pay and that the parse here is never offered lie deeper: 16 to 50 occurrences back on
    // the text, 25 to 280 on the bitmap. Nearly all are a farther copy of the position's
    // longest listed match, as long as it, which the nearer one hides. Keyed on the four
    // bytes before a byte and the two after it, such places come up at once: each earlier
    // place with the same six bytes around a different byte gives the copy up to that byte
    // (from where the distance starts to copy), handed back at its full length, unless a
    // listed match more than kGappedLongerListed bytes longer starts there. The walk back
    // stops at a place whose byte in the gap is the same too: what lies behind it were
    // that place's own candidates (on the bitmaps, whose rows repeat, such places fill the
    // chains). A second chain, of the chunk and the 4 KiB before it, is keyed on the four
    // bytes before two and the two after them, and only its latest place with the same
    // hash is looked at, for copies that end at the first of the two
    // (literals or single bytes over both, then a repeat); those are also handed back one
    // byte shorter, from one byte later, where the token before ends inside the copy (on
    // gpl-3.txt, the copy of "ing " that a match of "usi" leaves as "ng "). A third chain,
    // keyed on the two bytes before a byte and the two after it, gives the copies of two
    // or three bytes before it (kShortGapDepth). The chains lie
    // in the room of the arrivals' history, which the passes after them fill again: no
    // more memory.
    void hand_back_gapped_copies()
    {
        if (!m_.occurrences || stride_ < kGappedMinArrivals || m_.end - m_.begin < kGappedMinChunk ||
            m_.end - m_.begin > kGappedMaxChunk)
            return;
        // The first byte read is y - 5, and the chain starts with the window.
        const std::size_t lo = std::max({m_.occurrences->begin, m_.begin > kGappedHistory ? m_.begin - kGappedHistory : 0,
                                         std::size_t{5}});
        constexpr std::uint16_t kNone = 0xFFFF;
        const std::size_t heads = std::size_t{1} << kGappedHeadBits;
        const std::size_t wide_heads = std::size_t{1} << kWideGapHeadBits;
        // The history keeps its size from chunk to chunk; only the heads need a value, each
        // link is written before it is read.
        // The chain across two bytes starts kWideGapHistory before the chunk; its first byte
        // read is z - 6.
        const std::size_t wide_lo =
            std::max({lo, std::size_t{6}, m_.begin > kWideGapHistory ? m_.begin - kWideGapHistory : 0});
        const std::size_t short_heads = std::size_t{1} << kShortGapHeadBits;
        const std::size_t words = (heads + (m_.end - lo) + wide_heads + (m_.end - wide_lo) + short_heads + (m_.end - lo) + 1) / 2;
        if (history_.size() < words)
            history_.resize(words + kHistoryStep);
        std::uint16_t *const head = reinterpret_cast<std::uint16_t *>(history_.data());
        std::fill(head, head + heads, kNone);
        std::uint16_t *const prev = head + heads;
        std::uint16_t *const wide_head = prev + (m_.end - lo);
        std::fill(wide_head, wide_head + wide_heads, kNone);
        std::uint16_t *const wide_prev = wide_head + wide_heads;
        std::uint16_t *const short_head = wide_prev + (m_.end - wide_lo);
        std::fill(short_head, short_head + short_heads, kNone);
        std::uint16_t *const short_prev = short_head + short_heads;
        // Bytes y - 3 .. y + 1 but the gap; a copy that the first chain holds has the two
        // before them too.
        constexpr std::uint64_t kShortKeyMask = 0x00FFFF00FFFF0000ull;
        constexpr std::uint64_t kLongerCopyMask = 0x000000000000FFFFull;
        // Bytes y - 5 .. y + 1 in one word, the byte before y (in the gap) masked out.
        constexpr std::uint64_t kKeyMask = 0x00FFFF00FFFFFFFFull;
        constexpr std::uint64_t kGapMask = 0x000000FF00000000ull;
        // Bytes y - 6 .. y + 1, the two before y masked out; the first of them ends the copy.
        constexpr std::uint64_t kWideKeyMask = 0xFFFF0000FFFFFFFFull;
        constexpr std::uint64_t kWideGapMask = 0x0000FFFF00000000ull;
        constexpr std::uint64_t kWideEndMask = 0x000000FF00000000ull;
        auto slot = [&](std::uint64_t w) -> std::uint16_t & {
            return head[(((w & kKeyMask) + 1) * 0x9E3779B97F4A7C15ull) >> (64 - kGappedHeadBits)];
        };
        auto short_slot = [&](std::uint64_t w) -> std::uint16_t & {
            return short_head[(((w & kShortKeyMask) + 1) * 0x9E3779B97F4A7C15ull) >> (64 - kShortGapHeadBits)];
        };
        auto wide_slot = [&](std::uint64_t w) -> std::uint16_t & {
            return wide_head[(((w & kWideKeyMask) + 1) * 0x9E3779B97F4A7C15ull) >> (64 - kWideGapHeadBits)];
        };
        // Puts position i at the head of its chain; returns the place it links to.
        auto link = [](std::uint16_t &h, std::uint16_t *chain, std::size_t i) {
            const std::uint16_t x = h;
            chain[i] = x;
            h = static_cast<std::uint16_t>(i);
            return x;
        };
        const std::uint8_t *const base = data_ + lo;
        // The history only enters the chain; the chunk's positions from the sixth on (their
        // copy starts in the chunk) also walk it.
        std::size_t y = lo;
        for (; y < m_.begin + 5; ++y) {
            std::uint64_t w;
            std::memcpy(&w, data_ + y - 5, 8);
            link(slot(w), prev, y - lo);
            link(short_slot(w), short_prev, y - lo);
        }
        const std::size_t wide_from = m_.begin + 6;
        for (std::size_t z = wide_lo; z < wide_from; ++z) {
            std::uint64_t w;
            std::memcpy(&w, data_ + z - 6, 8);
            link(wide_slot(w), wide_prev, z - wide_lo);
        }
        for (; y + 3 <= m_.end; ++y) {
            std::uint64_t w;
            std::memcpy(&w, data_ + y - 5, 8);  // reads y + 2, inside the data
            std::uint16_t x = link(slot(w), prev, y - lo);
            for (unsigned depth = 0; x != kNone && depth < kGappedDepth; ++depth, x = prev[x]) {
                std::uint64_t v;
                std::memcpy(&v, base + x - 5, 8);
                if (((v ^ w) & kKeyMask) != 0)
                    continue;
                if (((v ^ w) & kGapMask) == 0)
                    break;
                hand_back_gapped(y - 1, static_cast<std::uint32_t>(y - lo - x), 0);
            }
            x = link(short_slot(w), short_prev, y - lo);
            for (unsigned depth = 0; x != kNone && depth < kShortGapDepth; ++depth, x = short_prev[x]) {
                std::uint64_t v;
                std::memcpy(&v, base + x - 5, 8);
                const std::uint64_t differ = v ^ w;
                if ((differ & kShortKeyMask) != 0)
                    continue;
                if ((differ & kGapMask) == 0)
                    break;
                if ((differ & kLongerCopyMask) == 0)
                    continue;
                hand_back_gapped(y - 1, static_cast<std::uint32_t>(y - lo - x), 0, 2);
            }
            if (y < wide_from)
                continue;
            std::memcpy(&w, data_ + y - 6, 8);
            x = link(wide_slot(w), wide_prev, y - wide_lo);
            for (unsigned depth = 0; x != kNone && depth < kWideGapDepth; ++depth, x = wide_prev[x]) {
                std::uint64_t v;
                std::memcpy(&v, data_ + wide_lo + x - 6, 8);
                const std::uint64_t differ = v ^ w;
                if ((differ & kWideKeyMask) != 0)
                    continue;
                if ((differ & kWideGapMask) == 0)
                    break;
                // The same first byte: a copy across the second alone, which the walk
                // above finds.
                if ((differ & kWideEndMask) == 0)
                    continue;
                hand_back_gapped(y - 2, static_cast<std::uint32_t>(y - wide_lo - x), 1);
            }
        }
    }

    // The copy at distance d that ends at `gap` (whose byte differs), from where d starts
    // to copy it, at its full length, and `shorter` more, each from one byte later: the
    // token before may end inside the copy. Not where a listed match that starts there is
    // longer by more than kGappedLongerListed: that one codes the copy, the gap and more.
    void hand_back_gapped(std::size_t gap, std::uint32_t d, unsigned shorter, std::size_t copied = 4)
    {
        const std::size_t start = copy_start(gap - copied, d, gap, MatchFinder::kMaxTreeLength);
        const std::uint32_t len = std::min<std::uint32_t>(static_cast<std::uint32_t>(gap - start), p_.nice_length);
        const std::size_t i = start - m_.begin;
        if (m_.offsets[i] != m_.offsets[i + 1] && m_.matches[m_.offsets[i]].length > len + kGappedLongerListed)
            return;
        extra_.push_back({d, static_cast<std::uint32_t>(i), len, true});
        for (unsigned k = 1; k <= shorter && len - k >= kMinGamma; ++k)
            extra_.push_back({d, static_cast<std::uint32_t>(i + k), len - k, true});
    }

    // The token that started at rep_pos could have used distance d too: remember d there,
    // so that the second pass can code the later match as a repeat. The same holds one
    // step further back for the arrivals at rep_pos.
    // The refusals are inlined at the callers (most calls hand a distance that the
    // position holds already), the rest is not.
    __attribute__((always_inline)) void hand_back_distance(std::uint32_t rep_pos, std::uint32_t d, unsigned depth)
    {
        if (depth >= kMaxHandBackDepth)
            return;
        const HandBackTables t = hand_back_tables();
        // hand_back_at's first refusals before the target is made: most of these calls
        // end there, and the target reads the position's bytes.
        if (rep_pos - t.begin >= t.end - t.begin || rep_pos < d || t.handed[rep_pos - t.begin] == d)
            return;
        Target target;
        make_target(t, 0, rep_pos, target);
        hand_back_at(t, target, d, depth);
    }

    // What a hand-back reads besides its target, copied out of the parser: as locals they
    // stay in registers across the tables' stores and the calls further back, where the
    // compiler otherwise loaded the chunk's bounds, the nice length and the tables'
    // addresses again at every hand-back.
    struct HandBackTables {
        const std::uint8_t *data;
        std::uint32_t *handed;
        std::uint64_t *recent;
        std::size_t begin, end;
    };
    HandBackTables hand_back_tables() { return {data_, handed_.data(), recent_.data(), m_.begin, m_.end}; }

    // A position that distances are handed back to, with what does not depend on the
    // distance worked out once: a visit hands 23 distances on average to a few such
    // positions (riched20), and this took the parse from 643 to 618 million instructions
    // on its first 100 KB, 254 to 245 on wizard-llama.bmp, with one thread.
    struct Target {
        std::uint32_t rep;  // the arrival's last distance, which is not handed back
        std::uint32_t at;
        // The first two bytes there, or kNoRoom where fewer than kMinGamma bytes are left
        // before the chunk's end or the nice length.
        std::uint32_t two;
        std::uint32_t *handed;      // its entry of handed_
        std::uint64_t pair;         // at, as the high half of a pair in recent_
        const std::uint8_t *bytes;  // data_ + at
        static constexpr std::uint32_t kNoRoom = 1u << 16;
    };
    // One unsigned test for a position before the chunk and for none: kNoPosition lies
    // past every chunk's end, inputs being shorter than 2^31 bytes. Those hand nothing back.
    bool make_target(const HandBackTables &t, std::uint32_t rep, std::uint32_t at, Target &out) const
    {
        if (at - t.begin >= t.end - t.begin)
            return false;
        out = {rep, at, std::min<std::size_t>(t.end - at, p_.nice_length) < kMinGamma ? Target::kNoRoom : two_bytes(at),
               t.handed + (at - t.begin), static_cast<std::uint64_t>(at) << 32, t.data + at};
        return true;
    }

    // The targets of the arrivals at a visited position that follow a literal, in slot
    // order, as hand_back_to hands an arrival's distances to them (the order decides what
    // the tables turn away, and so the output); `first_slots`: how many of them belong
    // to the first kOccurrenceArrivals slots, the ones the occurrence walk hands back for.
    unsigned hand_back_targets(const Arrival *s, unsigned used, unsigned &first_slots)
    {
        const HandBackTables t = hand_back_tables();
        unsigned count = 0;
        first_slots = 0;
        for (unsigned k = 0; k < used; ++k) {
            if (k == kOccurrenceArrivals)
                first_slots = count;
            // An arrival without a last distance has no position to hand back to.
            if (!follows_literal(s[k]) || s[k].rep == 0)
                continue;
            if (make_target(t, s[k].rep, s[k].rep_pos, targets_[count]))
                ++count;
            if (s[k].copy_pos != s[k].rep_pos && make_target(t, s[k].rep, s[k].copy_pos, targets_[count]))
                ++count;
        }
        if (used <= kOccurrenceArrivals)
            first_slots = count;
        return count;
    }

    // hand_back_distance past the target's own tests.
    __attribute__((always_inline)) void hand_back_at(const HandBackTables &t, const Target &target, std::uint32_t d, unsigned depth)
    {
        if (target.at < d || *target.handed == d)
            return;
        *target.handed = d;
        const std::uint64_t pair = target.pair | d;
        std::uint64_t &seen = t.recent[(pair * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits)];
        if (seen == pair)
            return;
        seen = pair;
        // Most distances handed back this far do not copy the position's first two
        // bytes: those are turned away here, without the call.
        std::uint16_t w;
        std::memcpy(&w, target.bytes - d, sizeof w);
        if (target.two != w)
            return;
        hand_back_further(target.at, d, depth);
    }

    __attribute__((noinline)) void hand_back_further(std::uint32_t rep_pos, std::uint32_t d, unsigned depth)
    {
        const std::uint32_t limit = std::min<std::uint32_t>(static_cast<std::uint32_t>(m_.end - rep_pos),
                                                            p_.nice_length);
        const std::uint32_t len = common_length(rep_pos, d, limit);
        if (len < kMinGamma)
            return;
        extra_.push_back({d, static_cast<std::uint32_t>(rep_pos - m_.begin), len, false});
        // The same copy one byte later and one shorter, at that length only: the token
        // before may take the byte for no more bits (its gamma length does not grow) and
        // this one gets shorter, and that position's list seldom has d (a closer
        // distance copies as many bytes there).
        if (len > kMinGamma && rep_pos + 1 < m_.end)
            extra_.push_back({d, static_cast<std::uint32_t>(rep_pos + 1 - m_.begin), len - 1, true});
        // Where d copies the bytes before too, the same copy from its start, at its full
        // length: a match there sets d a few bytes sooner, in place of the closer
        // distances that took those bytes in the first pass. The match lists seldom have d
        // there, since a closer distance copies as many bytes. Over the corpus and 34 other
        // files 112 bytes less, none larger (dmloader.dll 8, m1m.bin 12, msvcrt.dll 24;
        // from 1 MB on it is left out: copy_starts), for 1.005 to 1.034 times the
        // instructions (wizard-llama.bmp 1.024, riched20 1.026, iprop.dll 1.034); handing
        // back only copies that start at most 4 bytes sooner saved 10 bytes less for 1.022.
        // The same copy from the next kShiftedStarts positions too, ending where it ends:
        // the token before may take its first bytes, and one byte less can save a length
        // bit or two (wizard-llama.bmp: 32 bytes from 1,512 instead of 33, the match before
        // one longer; 2: 4 bytes less over the corpus and 34 other files, all: 2 more).
        // Copies that reach the nice length are left to extend_back, which hands them back
        // whole from their start: a distance is kept once per position, at the shortest
        // length handed to it, and this one, cut at the nice length, would replace that.
        if (p_.copy_starts && rep_pos > m_.begin && rep_pos - 1 >= d && data_[rep_pos - 1] == data_[rep_pos - 1 - d]) {
            const std::size_t start = copy_start(rep_pos - 1, d, rep_pos + len, p_.nice_length);
            const std::uint32_t full = len + static_cast<std::uint32_t>(rep_pos - start);
            if (full < p_.nice_length)
                for (std::size_t k = 0; k <= kShiftedStarts && start + k < rep_pos; ++k)
                    extra_.push_back({d, static_cast<std::uint32_t>(start + k - m_.begin),
                                      full - static_cast<std::uint32_t>(k), true});
        }
        unsigned count;
        const Link *s = history_at<Link>(rep_pos, count);
        for (unsigned k = 0; k < count; ++k)
            if (s[k].rep != d)
                hand_back_to(s[k].rep_pos, s[k].copy_pos, d, depth + 1);
    }

    // Sorts the handed-back distances by position, then by distance. Positions by
    // counting (a general sort took a twentieth of the parse): each entry goes to its
    // bucket as a number, the distance, then whether it is offered at its full length
    // only, then the length, into the history's room (the first pass's history is read no
    // more, and the second's is written after this) where it fits in what a worker's plan
    // counts for the history; else in place, each swapped straight into its bucket, since
    // a chunk of a DLL may hand back a few hundred thousand (a sorted copy beside them was
    // a third of a worker's memory). The swaps are a chain of dependent misses, the
    // scatter is not: on msvcrt.dll the swaps took as long as the sorts. Then the numbers
    // of each position in order, by insertion where they are few. The same distance is
    // often handed to a position more than once (with the same length on every corpus
    // file and unseen one, offered at every length or at the full one only); offering it
    // again changes nothing, so it is kept once, at every length if it came so once, else
    // at the shortest: whichever way the entries reached their buckets.
    void merge_handed_back()
    {
        const std::size_t n = m_.end - m_.begin;
        bucket_begin_.assign(n + 1, 0);
        for (const auto &e : extra_)
            ++bucket_begin_[e.offset + 1];
        for (std::size_t i = 1; i <= n; ++i)
            bucket_begin_[i] += bucket_begin_[i - 1];
        bucket_fill_.assign(bucket_begin_.begin(), bucket_begin_.end() - 1);
        auto key = [](const HandedBack &e) {
            return std::uint64_t{e.distance} << 32 | std::uint64_t{e.full_only} << 31 | e.length;
        };
        // In place, a key takes its entry's room (both vectors' rooms come from operator
        // new, aligned for any word).
        static_assert(sizeof(HandedBack) == sizeof(std::uint64_t));
        const std::size_t count = extra_.size();
        const std::size_t words = 2 * count;
        if (history_.size() < words && words <= n * planned_history_words(stride_))
            history_.resize(words);
        std::uint64_t *keys;
        if (history_.size() >= words) {
            keys = reinterpret_cast<std::uint64_t *>(history_.data());
            for (const auto &e : extra_)
                keys[bucket_fill_[e.offset]++] = key(e);
        } else {
            // Each entry is swapped straight into its bucket; the buckets before b are full.
            for (std::size_t b = 0; b < n; ++b)
                while (bucket_fill_[b] < bucket_begin_[b + 1]) {
                    auto &e = extra_[bucket_fill_[b]];
                    const std::size_t t = e.offset;
                    if (t == b)
                        ++bucket_fill_[b];
                    else
                        std::swap(e, extra_[bucket_fill_[t]++]);
                }
            keys = reinterpret_cast<std::uint64_t *>(extra_.data());
            for (std::size_t k = 0; k < count; ++k) {
                const std::uint64_t v = key(extra_[k]);
                std::memcpy(&keys[k], &v, sizeof v);
            }
        }
        std::size_t out = 0;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t *const first = keys + bucket_begin_[i], *const last = keys + bucket_begin_[i + 1];
            if (last - first > static_cast<std::ptrdiff_t>(kSmallBucket))
                std::sort(first, last);
            else
                // Insertion: most positions get a few.
                for (std::uint64_t *k = first + 1; k < last; ++k) {
                    const std::uint64_t v = *k;
                    std::uint64_t *j = k;
                    for (; j > first && j[-1] > v; --j)
                        *j = j[-1];
                    *j = v;
                }
            // Where the keys lie in extra_, out stays behind what is still to be read.
            std::uint32_t previous = 0;
            for (std::uint64_t *k = first; k < last; ++k) {
                const std::uint64_t v = *k;
                const std::uint32_t d = static_cast<std::uint32_t>(v >> 32);
                if (k != first && d == previous)
                    continue;
                previous = d;
                extra_[out++] = {d, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(v & HandedBack::kMaxLength),
                                 static_cast<std::uint32_t>(v >> 31 & 1)};
            }
        }
        extra_.resize(out);
        next_extra_ = 0;
    }

    std::vector<Token> backtrack()
    {
        std::vector<Token> reversed;
        std::size_t pos = m_.end;
        // The chunk's end is never visited: its arrivals are still in the ring.
        if (cost_at(pos)[0] == kUnreached)
            throw std::logic_error("lz: the optimal parse did not reach the chunk's end");
        unsigned slot = 0;
        if (m_.final_rep != 0) {
            const std::uint32_t *c = cost_at(pos);
            const Arrival *s = arrival_at(pos);
            while (slot < n_ && c[slot] != kUnreached && s[slot].rep != m_.final_rep)
                ++slot;
            if (slot == n_ || c[slot] == kUnreached)
                return {};
        }
        const Arrival &end = arrival_at(pos)[slot];
        Step a{end.rep, end.length, end.from, end.kind};
        while (pos > m_.begin) {
            if (a.length == 0 || a.length > pos - m_.begin)
                throw std::logic_error("lz: broken arrival chain in the optimal parse");
            const std::size_t start = pos - a.length;
            switch (a.kind) {
            case TokenKind::Literal:
                reversed.push_back({TokenKind::Literal, 1, 0});
                break;
            case TokenKind::SingleByte:
                reversed.push_back({TokenKind::SingleByte, 1, single_byte_distance(start)});
                break;
            case TokenKind::RepeatMatch:
                reversed.push_back({TokenKind::RepeatMatch, a.length, 0});
                break;
            default:
                reversed.push_back({a.kind, a.length, a.rep});
                break;
            }
            pos = start;
            if (pos == m_.begin)
                break;
            unsigned count;
            const Step *s = history_at<Step>(pos, count);
            if (a.from >= count)
                throw std::logic_error("lz: broken arrival chain in the optimal parse");
            a = s[a.from];
        }
        std::vector<Token> tokens;
        tokens.reserve(reversed.size());
        for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) {
            if (it->kind == TokenKind::Literal)
                push_literal(tokens);
            else
                tokens.push_back(*it);
        }
        return tokens;
    }

    // Bits of a new match at distance d and length len; where the format cannot code it,
    // more than two tokens of any kind cost together.
    static unsigned new_match_bits(std::uint32_t d, std::uint32_t len)
    {
        constexpr unsigned kCannot = 1u << 16;
        if (d <= kShortMaxDistance && len <= kShortMaxLength)
            return kShortMatchBits;
        return len >= long_min_length(d) ? long_match_bits(d, len) : kCannot;
    }

    // The parse weighs the distances it was offered; on its result a match followed by
    // literals and a match at another distance may still be able to copy from that
    // distance too, which makes the later match a repeat. Where that saves bits it is
    // done: a few dozen times per DLL where distances are handed back (the second pass's
    // path is not the first's, whose hand-back offered the distance), 0.3 % of the corpus
    // at the levels that hand none back, for a walk over the tokens.
    void take_up_later_distances(std::vector<Token> &tokens) const
    {
        std::size_t pos = m_.begin;
        for (std::size_t i = 0; i < tokens.size(); pos += tokens[i++].length) {
            Token &a = tokens[i];
            if (!sets_distance(a))
                continue;
            std::size_t j = i + 1;
            while (j < tokens.size() && (tokens[j].kind == TokenKind::Literal || tokens[j].kind == TokenKind::SingleByte))
                ++j;
            if (j == i + 1 || j == tokens.size() || !sets_distance(tokens[j]))
                continue;
            Token &b = tokens[j];
            const std::uint32_t d = b.distance;
            if (d == a.distance || pos < d || common_length(pos, d, a.length) < a.length)
                continue;
            const unsigned before = new_match_bits(a.distance, a.length) + new_match_bits(d, b.length);
            const unsigned after = new_match_bits(d, a.length) + repeat_match_bits(b.length);
            if (after >= before)
                continue;
            a.kind = d <= kShortMaxDistance && a.length <= kShortMaxLength ? TokenKind::ShortMatch : TokenKind::LongMatch;
            a.distance = d;
            b = {TokenKind::RepeatMatch, b.length, 0};
        }
    }

    std::uint32_t single_byte_distance(std::size_t pos) const
    {
        if (data_[pos] == 0)
            return 0;
        for (std::uint32_t d = 1;; ++d)
            if (data_[pos - d] == data_[pos])
                return d;
    }

    const std::uint8_t *data_;
    const ChunkMatches &m_;
    const unsigned stride_;  // slots per position in the tables
    unsigned n_;             // slots the current pass keeps
    const ParseParams p_;
    // The ring: ring_mask_ + 1 positions of stride_ slots each, filled up to ring_end_.
    std::vector<std::uint32_t> &costs_;
    // costs_.data(), which does not move during the parse: one load less at every offer.
    std::uint32_t *cost_table_ = nullptr;
    Arrival *arrivals_ = nullptr;
    std::size_t ring_mask_ = 0;
    std::size_t ring_end_ = 0;
    std::size_t visiting_ = 0;
    // Offers past the ring, soonest target first, then in the order they were made.
    struct FarOffer {
        std::size_t target;
        std::uint64_t sequence;
        std::uint32_t cost;
        Arrival arrival;
        static bool later(const FarOffer &a, const FarOffer &b)
        {
            return a.target != b.target ? a.target > b.target : a.sequence > b.sequence;
        }
    };
    std::vector<FarOffer> far_;
    std::uint64_t far_sequence_ = 0;
    // Per position of the chunk (and its end), where its kept slots start in history_.
    std::vector<std::uint32_t> &history_begin_;
    std::vector<std::uint32_t> &history_;
    std::size_t history_filled_ = 0;
    std::size_t history_end_ = 0;  // the words of history_ this pass wrote
    // Distances handed back to earlier positions by the first pass, sorted by position
    // for the second.
    std::vector<HandedBack> &extra_;
    // Per position, the distance last handed back to it: the same pair comes up again at
    // every position of a long match, and once is enough.
    std::vector<std::uint32_t> &handed_;
    std::vector<std::uint32_t> &bucket_begin_;
    std::vector<std::uint32_t> &bucket_fill_;
    std::size_t next_extra_ = 0;
    // Pairs of position and distance handed back lately: the same pair comes up from the
    // arrivals of many positions, and the first time does all there is to do.
    static constexpr unsigned kRecentBits = 12;
    std::array<std::uint64_t, std::size_t{1} << kRecentBits> recent_;
    // The visited position's hand-back targets (hand_back_targets): two per slot at most.
    std::array<Target, 2 * kMaxArrivals> targets_;
    // The occurrences walked ahead for the positions [walked_begin_, walked_end_): per
    // position how many were found and how many of them lie within the level's depth,
    // and their distances, walk_room_ apart.
    static constexpr unsigned kWalkAhead = 32;
    struct WalkedList {
        std::uint32_t found, shallow;
    };
    std::array<WalkedList, kWalkAhead> walked_;
    std::vector<std::uint32_t> walked_distances_;
    std::size_t walked_begin_ = 0, walked_end_ = 0;
    unsigned walk_room_ = 0;
    // merge_handed_back sorts the distances of a position by insertion up to this many.
    static constexpr std::size_t kSmallBucket = 16;
    // The visited position's kept slots' outweigh_bound.
    std::array<std::uint32_t, kMaxArrivals> bounds_;
    // Ends and distances of the copies lately offered to the runs before them.
    static constexpr unsigned kSoonSeenBits = 8;
    std::array<std::uint64_t, std::size_t{1} << kSoonSeenBits> soon_seen_{};
    // Ends and distances of the copies that hand_back_copies_before handed back lately.
    static constexpr unsigned kBeforeSeenBits = 10;
    std::array<std::uint64_t, std::size_t{1} << kBeforeSeenBits> before_seen_{};
    bool repeat_credit_ = false;  // the pass that makes the parse (outweighed)
    // The pool's gate for heavy chunks, whether this parse passed it, and from how many
    // handed-back distances it must.
    HeavyGate *gate_ = nullptr;
    bool in_gate_ = false;
    std::size_t heavy_entries_ = 0;
    void enter_gate()
    {
        gate_->enter();
        in_gate_ = true;
    }
    void leave_gate()
    {
        if (in_gate_) {
            in_gate_ = false;
            gate_->leave();
        }
    }
    // The copy that extend_back handed back last: its distance and where it ends.
    std::uint32_t extended_distance_ = 0;
    std::size_t extended_end_ = 0;
    // The closest copy that find_longer_copy looked behind last (its distance and end),
    // and where the farther one it found last starts and ends.
    std::uint32_t searched_distance_ = 0;
    std::size_t searched_end_ = 0;
    std::size_t longer_start_ = 0, longer_end_ = 0;
    std::size_t previous_visit_ = 0;
    std::uint32_t previous_cheapest_ = 0;
};

}  // namespace

namespace {

// Room for n elements, written once so that its pages are in, and left empty. Written, not
// faulted in by madvise(MADV_POPULATE_WRITE), which holds the process's memory map for
// the whole range: seven workers doing it at once held off each other's thread start
// (the first workers came up 3 ms late).
template <typename T> void write_room(std::vector<T> &v, std::size_t n)
{
    if (v.capacity() >= n)
        return;
    v.resize(n);
    v.clear();
}

}  // namespace

void prepare_scratch(ParseScratch &s, const ParseParams &params, std::size_t chunk)
{
    const std::size_t slots = ring_positions(params) * arrivals_kept(params);
    write_room(s.costs, slots);
    if (s.arrival_capacity < slots) {
        s.arrivals.reset(new Arrival[slots]);
        s.arrival_capacity = slots;
        std::memset(static_cast<void *>(s.arrivals.get()), 0, slots * sizeof(Arrival));
    }
    write_room(s.history, chunk * planned_history_words(arrivals_kept(params)));
    write_room(s.history_begin, chunk + 2);
    if (params.hand_back) {
        write_room(s.handed_back, chunk * kPlannedHandedBack);
        write_room(s.last_handed, chunk);
        write_room(s.bucket_begin, chunk + 1);
        write_room(s.bucket_fill, chunk);
    }
}

std::size_t parse_scratch_bytes(const ParseParams &params, std::size_t chunk)
{
    const std::size_t slots = arrivals_kept(params);
    // The ring, then per position its kept slots and where they start: with 16 slots a
    // position kept 6 on average over the corpus, 14 on the heaviest chunks of the DLLs;
    // the plan counts half of them, as Links (12 bytes; a Step is 8), of at most
    // kPlannedHistorySlots: the last ones are seldom filled (32 slots instead of 24 took
    // the peaks of msvcrt.dll, comctl32 and 1 MB of msvcrt.dll 0.6 to 1 byte per input byte
    // higher with as many workers, about what their ring adds). With the match lists that
    // is 2.9 MB a worker at level 9.
    return ring_positions(params) * slots * (sizeof(std::uint32_t) + sizeof(Arrival)) +
           chunk * (planned_history_words(slots) * sizeof(std::uint32_t) + sizeof(std::uint32_t) +
                    (params.hand_back ? kHandBackBytesPerPosition : 0));
}

std::vector<Token> parse_optimal(const std::uint8_t *data, const ChunkMatches &m,
                                 const ParseParams &params, ParseScratch &scratch)
{
    return ChunkParser(data, m, params, scratch).run();
}

}  // namespace quorvel::lz
