// Third stage of the optimal parse: rewrites that keep the decoded bytes and the last
// distance after each token, and only ever save bits. The chunks of the parse start
// without a last distance and end with their matches cut at the chunk's end; these
// rewrites repair what that costs at the seams.
#ifndef QUORVEL_TOOL_LZ_REDUCE_H
#define QUORVEL_TOOL_LZ_REDUCE_H

#include <functional>
#include <vector>

#include "tokens.h"

namespace quorvel::lz {

// - a short or long match at the last distance becomes a repeat match (fewer bits for
//   the same copy);
// - a repeat match right after a match joins it: one longer copy at the same distance,
//   whose length bits grow by at most 2 while a repeat match costs at least 6.
// Tokens go in one by one and come out to `sink` once no later token can change them.
class TokenReducer {
public:
    // `last`: the last distance before the first token pushed (0: none).
    explicit TokenReducer(std::function<void(const Token &)> sink, std::uint32_t last = 0)
        : sink_(std::move(sink)), last_(last)
    {
    }
    void push(Token t);
    void finish();

private:
    std::function<void(const Token &)> sink_;
    Token pending_{TokenKind::Literal, 0, 0};  // length 0: none
    std::uint32_t last_ = 0;
};

// The same over a whole list.
void reduce_tokens(std::vector<Token> &tokens);

}  // namespace quorvel::lz

#endif
