#include "seams.h"

#include <algorithm>
#include <future>

#include "reduce.h"

namespace quorvel::lz {
namespace {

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

// A token over a stretch's bound that ends (or, after the seam, starts) at least this far
// from the seam is left whole, outside the stretch: split, the stretch would start apart
// from its first part (or end apart from its second), which the reducer joins again
// where the stretch is not taken, and the stretch's parse prices its tokens there as if
// they stood alone. On wizard-llama.bmp two stretches that were cheaper inside were
// turned down so. Over the corpus and 34 other files about 22 bytes less (iphlpapi.dll
// 6), dmloader.dll 2 larger; 32 and 96 the same as 64.
constexpr std::size_t kSeamKeep = 64;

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
        if (pos + prev[i].length + kSeamKeep > seam)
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
        if (end < seam + kSeamKeep)
            split_at(next, j, end, to_limit);
        if (end + next[j].length > to_limit)
            break;
        if (sets_distance(next[j]))
            s.final_rep = next[j].distance;
        end += next[j].length;
    }
    s.j = j;
    s.end = end;
    // The tokens after it need that distance only where a repeat comes before their next
    // match; otherwise the stretch may leave any.
    for (std::size_t k = j; k < next.size() && s.final_rep != 0; ++k) {
        if (next[k].kind == TokenKind::RepeatMatch)
            break;
        if (sets_distance(next[k]))
            s.final_rep = 0;
    }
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

}  // namespace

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

SeamJoiner::SeamJoiner(const std::uint8_t *data, const ParseParams &params,
                       const std::function<void(std::vector<Token> &)> &sink)
    : data_(data), params_(params), sink_(sink)
{
}

void SeamJoiner::add(std::vector<Part> &parts)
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

void SeamJoiner::add(std::vector<Token> &tokens, Ahead &ahead)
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

void SeamJoiner::release(std::vector<Token> &tokens)
{
    for (const Token &t : tokens)
        if (sets_distance(t))
            last_ = t.distance;
    if (!tokens.empty())
        sink_(tokens);
    tokens.clear();
}

std::uint64_t SeamJoiner::bits_from(std::uint32_t rep, std::initializer_list<Span> spans)
{
    std::uint64_t bits = 0;
    TokenReducer reducer([&](const Token &t) { bits += token_bits(t); }, rep);
    for (const Span &s : spans)
        for (const Token *t = s.begin; t != s.end; ++t)
            reducer.push(*t);
    reducer.finish();
    return bits;
}

std::size_t SeamJoiner::join(const ChunkEdges &before, const ChunkEdges &after, std::vector<Token> &next, Ahead &ahead)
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

}  // namespace quorvel::lz
