// Bit writer and cost model of the compressed stream, side by side so that a change to one
// is seen next to the other. The thresholds are those of the stub's decoder (unpack.cpp).
//
// Token bit patterns (control bits come from tag bytes, most significant bit first; the
// very first byte of the stream is a literal with no control bit):
//
//   0               literal: one stream byte is copied                         9 bits
//   10 G [b] L      long match. G = 2: repeat match of length L at the last distance.
//                   G >= 3: distance D = (G - 3) * 256 + b, then L, adjusted by D:
//                   D < 128: +2, D < 1280: +0, D < 32000: +1, else +2
//   110 b           short match: D = b >> 1 (1..127), length 2 + (b & 1)       11 bits
//                   b < 2 is the end marker
//   111 dddd        single byte: d = 0 writes a zero, else copies the byte at   7 bits
//                   distance d (1..15)
//
// G and L are gamma numbers: start at 1, then pairs (data bit, continue bit); a value v
// takes 2 * floor(log2 v) bits and the smallest is 2. Short and long matches set the last
// distance; the repeat match and the single-byte token leave it alone. A repeat match is
// recognised after every kind of token.
//
// A tag byte is placed in the stream at the moment the decoder needs its first bit, so the
// writer reserves it at that moment, between the data bytes written before and after.
#ifndef QUORVEL_TOOL_LZ_STREAM_WRITER_H
#define QUORVEL_TOOL_LZ_STREAM_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::lz {

// Distances at which the length a long match carries shifts. Below kNearLimit short
// matches cover lengths 2 and 3, so a long match there starts at 4; far matches need to
// save more to pay for their distance, so the stream does not spend codes on short ones.
constexpr std::uint32_t kNearLimit = 128;
constexpr std::uint32_t kMidLimit = 1280;
constexpr std::uint32_t kFarLimit = 32000;

constexpr std::uint32_t kShortMaxDistance = 127;  // 7 bits of the short match's byte
constexpr std::uint32_t kShortMinLength = 2;      // low bit of the byte adds 0 or 1
constexpr std::uint32_t kShortMaxLength = 3;
constexpr std::uint32_t kSingleByteMaxDistance = 15;  // 4 control bits, 0 means a zero byte
constexpr std::uint32_t kMinGamma = 2;                // gamma starts at 1 and reads a pair
constexpr std::uint32_t kRepeatMarker = 2;            // G = 2 selects the repeat match
constexpr std::uint32_t kDistanceHighBias = 3;        // G = high part of D + 3
// The stub's decoder refuses gamma numbers above this (they would overflow its register),
// so no length or distance high part may exceed it.
constexpr std::uint32_t kMaxGamma = 0x7FFFFFFFu;

constexpr unsigned kLiteralBits = 1 + 8;
constexpr unsigned kSingleByteBits = 3 + 4;
constexpr unsigned kShortMatchBits = 3 + 8;
constexpr unsigned kEndMarkerBits = 3 + 8;

// Bits of a gamma number v >= 2.
inline unsigned gamma_bits(std::uint32_t v)
{
    return 2 * (31 - static_cast<unsigned>(__builtin_clz(v)));
}

// How much the decoder adds to a long match's gamma length at distance d.
inline std::uint32_t long_length_adjust(std::uint32_t d)
{
    if (d >= kFarLimit)
        return 2;
    if (d >= kMidLimit)
        return 1;
    if (d >= kNearLimit)
        return 0;
    return 2;
}

// Shortest long match at distance d: its gamma length must still be at least 2.
inline std::uint32_t long_min_length(std::uint32_t d)
{
    return kMinGamma + long_length_adjust(d);
}

// Bits of the part of a long match that depends on the distance only: 10 G b.
inline unsigned long_distance_bits(std::uint32_t d)
{
    return 2 + gamma_bits((d >> 8) + kDistanceHighBias) + 8;
}

// Bits of a long match at distance d and length len >= long_min_length(d).
inline unsigned long_match_bits(std::uint32_t d, std::uint32_t len)
{
    return long_distance_bits(d) + gamma_bits(len - long_length_adjust(d));
}

// Bits of a repeat match: 10, G = 2, then the length.
inline unsigned repeat_match_bits(std::uint32_t len)
{
    return 2 + gamma_bits(kRepeatMarker) + gamma_bits(len);
}

class StreamWriter {
public:
    explicit StreamWriter(std::vector<std::uint8_t> &out) : out_(out) {}

    // The stream's first byte, which no control bit precedes.
    void first_literal(std::uint8_t b) { out_.push_back(b); }

    void literal(std::uint8_t b)
    {
        bit(0);
        out_.push_back(b);
    }

    void single_byte(std::uint32_t d)
    {
        bits(0x7, 3);
        bits(d, 4);
    }

    void short_match(std::uint32_t d, std::uint32_t len)
    {
        bits(0x6, 3);
        out_.push_back(static_cast<std::uint8_t>((d << 1) | (len - kShortMinLength)));
    }

    void long_match(std::uint32_t d, std::uint32_t len)
    {
        bits(0x2, 2);
        gamma((d >> 8) + kDistanceHighBias);
        out_.push_back(static_cast<std::uint8_t>(d & 0xFF));
        gamma(len - long_length_adjust(d));
    }

    void repeat_match(std::uint32_t len)
    {
        bits(0x2, 2);
        gamma(kRepeatMarker);
        gamma(len);
    }

    // A short match with distance 0.
    void end_marker()
    {
        bits(0x6, 3);
        out_.push_back(0);
    }

private:
    void bit(unsigned b)
    {
        if (bits_left_ == 0) {
            tag_pos_ = out_.size();
            out_.push_back(0);
            bits_left_ = 8;
        }
        --bits_left_;
        if (b)
            out_[tag_pos_] |= static_cast<std::uint8_t>(1u << bits_left_);
    }

    void bits(std::uint32_t value, unsigned count)
    {
        while (count-- > 0)
            bit((value >> count) & 1);
    }

    void gamma(std::uint32_t v)
    {
        int top = 31 - __builtin_clz(v);
        for (int i = top - 1; i >= 0; --i) {
            bit((v >> i) & 1);
            bit(i > 0);
        }
    }

    std::vector<std::uint8_t> &out_;
    std::size_t tag_pos_ = 0;
    unsigned bits_left_ = 0;
};

}  // namespace quorvel::lz

#endif
