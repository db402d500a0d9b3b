/*
 * Holds back one token so that a repeat can lengthen the copy before it and literal runs can
 * merge; finish() must follow the last push to let the held token out.
 */
#include "reduce.h"

#include "stream_writer.h"

namespace quorvel::lz {
namespace {

bool is_copy(TokenKind k)
{
    return k == TokenKind::ShortMatch || k == TokenKind::LongMatch || k == TokenKind::RepeatMatch;
}

}  // namespace

void TokenReducer::push(Token t)
{
    // With last_ at 3000, long matches of 10 and then 5 at 3000 come out as one repeat of 15.
    if (sets_distance(t) && t.distance == last_)
        t = {TokenKind::RepeatMatch, t.length, 0};
    if (pending_.length != 0) {
        // Summed in 64 bits so that it cannot wrap; a pair over the limit stays two tokens.
        if (t.kind == TokenKind::RepeatMatch && is_copy(pending_.kind) &&
            static_cast<std::uint64_t>(pending_.length) + t.length <= kMaxGamma) {
            pending_.length += t.length;
            if (pending_.kind == TokenKind::ShortMatch)
                pending_.kind = TokenKind::LongMatch;  // 4 or more bytes: past kShortMaxLength
            return;
        }
        if (t.kind == TokenKind::Literal && pending_.kind == TokenKind::Literal) {
            pending_.length += t.length;
            return;
        }
        sink_(pending_);
    }
    // Updated while t is still held, as the next token is compared with its distance.
    if (sets_distance(t))
        last_ = t.distance;
    pending_ = t;
}

void TokenReducer::finish()
{
    if (pending_.length != 0)
        sink_(pending_);
    pending_.length = 0;
}

void reduce_tokens(std::vector<Token> &tokens)
{
    std::vector<Token> out;
    out.reserve(tokens.size());
    TokenReducer reducer([&](const Token &t) { out.push_back(t); });
    for (const Token &t : tokens)
        reducer.push(t);
    reducer.finish();
    tokens.swap(out);
}

}  // namespace quorvel::lz
