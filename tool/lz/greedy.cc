#include "greedy.h"

#include <algorithm>

#include "stream_writer.h"

namespace quorvel::lz {
namespace {

constexpr unsigned kHashBits = 17;  // 128K heads: few collisions on inputs of a few MB
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr std::size_t kProgressStep = 1 << 20;

struct Choice {
    Token token;
    int savings;  // bits saved against writing the same bytes as literals
};

class GreedyParser {
public:
    GreedyParser(const std::uint8_t *data, std::size_t size, const GreedyParams &params)
        : data_(data), size_(size), params_(params), head3_(1u << kHashBits, kNone),
          head2_(1u << 16, kNone), prev_(size, kNone)
    {
    }

    std::vector<Token> run(const std::function<void(std::size_t)> &progress)
    {
        std::vector<Token> tokens;
        std::uint32_t last = 0;
        std::size_t pos = 1;
        std::size_t next_report = kProgressStep;
        insert(0);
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
            if (progress && pos >= next_report) {
                progress(pos);
                next_report = pos + kProgressStep;
            }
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
        if (t.kind == TokenKind::ShortMatch || t.kind == TokenKind::LongMatch)
            last = t.distance;
        for (std::size_t i = skip; i < t.length; ++i)
            insert(pos + i);
        pos += t.length;
    }

    std::uint32_t hash3(std::size_t pos) const
    {
        std::uint32_t v = data_[pos] | data_[pos + 1] << 8 | data_[pos + 2] << 16;
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    std::uint32_t key2(std::size_t pos) const { return data_[pos] | data_[pos + 1] << 8; }

    void insert(std::size_t pos)
    {
        if (pos + 2 < size_) {
            std::uint32_t h = hash3(pos);
            prev_[pos] = head3_[h];
            head3_[h] = static_cast<std::uint32_t>(pos);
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
            std::uint32_t p = head3_[hash3(pos)];
            for (unsigned depth = 0; p != kNone && depth < params_.chain_depth; ++depth, p = prev_[p])
                consider_match(best, static_cast<std::uint32_t>(pos - p), match_length(pos, p));
        }
        return best;
    }

    const std::uint8_t *data_;
    std::size_t size_;
    GreedyParams params_;
    std::vector<std::uint32_t> head3_;
    std::vector<std::uint32_t> head2_;
    std::vector<std::uint32_t> prev_;
};

}  // namespace

std::vector<Token> parse_greedy(const std::uint8_t *data, std::size_t size,
                                const GreedyParams &params,
                                const std::function<void(std::size_t)> &progress)
{
    return GreedyParser(data, size, params).run(progress);
}

}  // namespace quorvel::lz
