/*
 * Turns a list of tokens into the compressed stream and prices the same list in bits.
 * write_stream() creates a StreamEncoder, which emits the first input byte, then passes it the
 * tokens in order through add() and takes the buffer with finish(). add() moves pos_ through the
 * input and keeps last_, the distance a repeat match will use, so a token is only valid at its own
 * place in the order.
 */
#include "tokens.h"

#include <stdexcept>
#include <string>

#include "stream_writer.h"

namespace quorvel::lz {
namespace {

[[noreturn]] void fault(const char *what, std::size_t pos)
{
    throw std::logic_error(std::string("lz: parser fault at input offset ") +
                           std::to_string(pos) + ": " + what);
}

// Source and target may overlap, as in a byte-by-byte copy: in 41 41 41 41, distance 1 and length
// 3 match at position 1. The caller must have checked that distance <= pos and that the range ends
// inside the input.
bool copies(const std::uint8_t *data, std::size_t pos, std::uint32_t distance,
            std::uint32_t length)
{
    for (std::uint32_t i = 0; i < length; ++i)
        if (data[pos + i] != data[pos + i - distance])
            return false;
    return true;
}

}  // namespace

unsigned token_bits(const Token &t)
{
    switch (t.kind) {
    case TokenKind::Literal:
        return kLiteralBits * t.length;
    case TokenKind::SingleByte:
        return kSingleByteBits;
    case TokenKind::ShortMatch:
        return kShortMatchBits;
    case TokenKind::LongMatch:
        return long_match_bits(t.distance, t.length);
    case TokenKind::RepeatMatch:
        return repeat_match_bits(t.length);
    }
    return 0;
}

std::uint64_t stream_bits(const std::vector<Token> &tokens)
{
    // An empty token list gives 8 + 11 = 19 bits, which the writer's last tag byte pads to 3
    // bytes.
    std::uint64_t bits = 8 + kEndMarkerBits;
    for (const Token &t : tokens)
        bits += token_bits(t);
    return bits;
}

StreamEncoder::StreamEncoder(const std::uint8_t *data, std::size_t size) : data_(data), size_(size)
{
    if (size == 0)
        throw std::logic_error("lz: a stream needs at least one byte");
    // about 40 % of the input on the files an installer carries
    out_.reserve(size / 2 + 16);
    writer_.first_literal(data[0]);
}

void StreamEncoder::add(const Token &t)
{
    const std::size_t pos = pos_;
    // pos_ starts at 1 and never passes size_, so the subtraction cannot wrap.
    if (t.length == 0 || t.length > size_ - pos)
        fault("token runs past the end of the input", pos);
    switch (t.kind) {
    case TokenKind::Literal:
        for (std::uint32_t i = 0; i < t.length; ++i)
            writer_.literal(data_[pos + i]);
        break;
    case TokenKind::SingleByte:
        if (t.length != 1 || t.distance > kSingleByteMaxDistance || t.distance > pos)
            fault("bad single-byte token", pos);
        if (t.distance == 0 ? data_[pos] != 0 : !copies(data_, pos, t.distance, 1))
            fault("single-byte token does not match", pos);
        writer_.single_byte(t.distance);
        break;
    case TokenKind::ShortMatch:
        if (t.distance == 0 || t.distance > kShortMaxDistance || t.distance > pos ||
            t.length < kShortMinLength || t.length > kShortMaxLength)
            fault("bad short match", pos);
        if (!copies(data_, pos, t.distance, t.length))
            fault("short match does not match", pos);
        writer_.short_match(t.distance, t.length);
        last_ = t.distance;
        break;
    case TokenKind::LongMatch:
        // The minimum is tested before the adjustment is subtracted, or the unsigned difference
        // could wrap. At distance 1280 the adjustment is 1, so the shortest length, 3, is written
        // as 2.
        if (t.distance == 0 || t.distance > pos || t.length < long_min_length(t.distance) ||
            t.length - long_length_adjust(t.distance) > kMaxGamma)
            fault("bad long match", pos);
        if (!copies(data_, pos, t.distance, t.length))
            fault("long match does not match", pos);
        writer_.long_match(t.distance, t.length);
        last_ = t.distance;
        break;
    case TokenKind::RepeatMatch:
        // last_ needs no test against pos: it was within pos when a match set it, and pos only
        // grows.
        if (last_ == 0 || t.length < kMinGamma || t.length > kMaxGamma)
            fault("bad repeat match", pos);
        if (!copies(data_, pos, last_, t.length))
            fault("repeat match does not match", pos);
        writer_.repeat_match(t.length);
        break;
    }
    pos_ += t.length;
}

std::vector<std::uint8_t> StreamEncoder::finish()
{
    if (pos_ != size_)
        fault("tokens end before the input", pos_);
    writer_.end_marker();
    out_.shrink_to_fit();
    // The buffer is moved out, so the encoder is spent after this call.
    return std::move(out_);
}

std::vector<std::uint8_t> write_stream(const std::uint8_t *data, std::size_t size,
                                       const std::vector<Token> &tokens)
{
    StreamEncoder encoder(data, size);
    for (const Token &t : tokens)
        encoder.add(t);
    return encoder.finish();
}

}  // namespace quorvel::lz
