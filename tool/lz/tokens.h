// The parse of an input as a list of tokens, the common currency of the parsers and the
// stream writer.
#ifndef QUORVEL_TOOL_LZ_TOKENS_H
#define QUORVEL_TOOL_LZ_TOKENS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stream_writer.h"

namespace quorvel::lz {

enum class TokenKind : std::uint8_t {
    Literal,      // `length` literal bytes, each its own token in the stream
    SingleByte,   // one byte: a zero (distance 0) or a copy from distance 1..15
    ShortMatch,   // distance 1..127, length 2..3
    LongMatch,    // any distance, length at least long_min_length(distance)
    RepeatMatch,  // the last distance again, length at least 2
};

struct Token {
    TokenKind kind;
    std::uint32_t length;
    std::uint32_t distance;  // unused for Literal and RepeatMatch
};

// A short or long match: the tokens that set the last distance.
inline bool sets_distance(const Token &t)
{
    return t.kind == TokenKind::ShortMatch || t.kind == TokenKind::LongMatch;
}

// Appends a token, merging runs of literals.
inline void push_literal(std::vector<Token> &tokens, std::uint32_t count = 1)
{
    if (!tokens.empty() && tokens.back().kind == TokenKind::Literal)
        tokens.back().length += count;
    else
        tokens.push_back({TokenKind::Literal, count, 0});
}

// Writes the stream for data[0..size) token by token: the first byte, then the tokens,
// which must cover data[1..size) exactly, then the end marker. Every token is checked
// against the data and the format's limits; a parser fault throws std::logic_error instead
// of producing a stream that decodes to something else.
class StreamEncoder {
public:
    StreamEncoder(const std::uint8_t *data, std::size_t size);
    StreamEncoder(const StreamEncoder &) = delete;
    StreamEncoder &operator=(const StreamEncoder &) = delete;

    void add(const Token &t);
    std::vector<std::uint8_t> finish();

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 1;
    std::uint32_t last_ = 0;  // no distance yet
    std::vector<std::uint8_t> out_;
    StreamWriter writer_{out_};
};

// The whole stream at once.
std::vector<std::uint8_t> write_stream(const std::uint8_t *data, std::size_t size,
                                       const std::vector<Token> &tokens);

// Bits of one token in the stream.
unsigned token_bits(const Token &t);

// Exact size in bits of the stream write_stream() would produce, tag padding aside.
std::uint64_t stream_bits(const std::vector<Token> &tokens);

}  // namespace quorvel::lz

#endif
