/*
 * Runs inputs through compress and checks the stream with two decoders, unpack and the bit-level
 * TraceDecoder, which share no decoding code here. round_trip ties them together and hands back
 * the trace, which count_kinds can tally by token kind and distance range. planted_copies makes
 * reproducible inputs for such runs, and hex builds byte strings by hand.
 */
#include "lz_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lz.h"
#include "stream_writer.h"

#include "setup/startup/unpack.h"

namespace quorvel::lz::test {
namespace {

class TraceDecoder {
public:
    explicit TraceDecoder(const Bytes &in) : in_(in) {}

    Trace run()
    {
        Trace t;
        if (in_.empty())
            return t;
        // The first byte is stored raw, with no tag bit, so it reaches the output but not the
        // token list.
        t.output.push_back(byte());
        std::uint32_t last = 0;
        // A read past the end sets bad_ and yields zero, so a truncated stream may leave a made-up
        // token at the tail; ok stays false then.
        while (!bad_) {
            if (!bit()) {
                std::uint8_t b = byte();
                t.output.push_back(b);
                t.tokens.push_back({TokenKind::Literal, 1, 0});
                continue;
            }
            std::uint32_t dist, len;
            TokenKind kind;
            if (!bit()) {
                std::uint32_t g = gamma();
                if (g == kRepeatMarker) {
                    kind = TokenKind::RepeatMatch;
                    // Literals and single-byte tokens leave last alone, so a repeat can reach back
                    // across them to the latest long or short match.
                    dist = last;
                    len = gamma();
                } else {
                    kind = TokenKind::LongMatch;
                    dist = (g - kDistanceHighBias) * 256 + byte();
                    len = gamma() + long_length_adjust(dist);
                    last = dist;
                }
            } else if (!bit()) {
                std::uint8_t b = byte();
                dist = b >> 1;
                // Distance zero in the short form is the end marker. The stream is ok only if the
                // marker was really read and no bytes follow it.
                if (dist == 0) {
                    t.ok = !bad_ && pos_ == in_.size();
                    return t;
                }
                kind = TokenKind::ShortMatch;
                // The low bit picks between two lengths: 0x0B gives distance 5 and length
                // kShortMinLength + 1.
                len = kShortMinLength + (b & 1);
                last = dist;
            } else {
                dist = 0;
                for (int i = 0; i < 4; ++i)
                    dist = dist * 2 + bit();
                kind = TokenKind::SingleByte;
                len = 1;
                // Four bits reach distances 1 to 15; the spare value 0 emits a zero byte without
                // copying.
                if (dist == 0) {
                    t.output.push_back(0);
                    t.tokens.push_back({kind, len, dist});
                    continue;
                }
            }
            // Also catches a repeat before any match, when last is still 0.
            if (dist == 0 || dist > t.output.size())
                return t;
            // Goes byte by byte because a copy may overlap its own output: after "ab", distance 2
            // and length 5 append "ababa".
            for (std::uint32_t i = 0; i < len; ++i)
                t.output.push_back(t.output[t.output.size() - dist]);
            t.tokens.push_back({kind, len, dist});
        }
        return t;
    }

private:
    std::uint8_t byte()
    {
        if (pos_ >= in_.size()) {
            bad_ = true;
            return 0;
        }
        return in_[pos_++];
    }

    unsigned bit()
    {
        // The lowest set bit of tag_ is a sentinel behind the unread bits. When the shift leaves
        // zero, the bit just taken was the sentinel, so a new byte is loaded and its top bit
        // returned instead. The initial 0x80 forces a load on the first call.
        unsigned b = (tag_ >> 7) & 1;
        tag_ = (tag_ << 1) & 0xFF;
        if (tag_ == 0) {
            unsigned t = byte();
            b = t >> 7;
            tag_ = ((t << 1) | 1) & 0xFF;
        }
        return b;
    }

    // Data bits alternate with continue bits, so the smallest value is 2; bits 1, 1, 0, 0 give 3,
    // then 6. The bound keeps v from overflowing on damaged input.
    std::uint32_t gamma()
    {
        std::uint32_t v = 1;
        do {
            v = v * 2 + bit();
        } while (bit() && !bad_ && v < (1u << 30));
        return v;
    }

    const Bytes &in_;
    std::size_t pos_ = 0;
    unsigned tag_ = 0x80;
    bool bad_ = false;
};

}  // namespace

Trace trace_stream(const Bytes &stream) { return TraceDecoder(stream).run(); }

Bytes unpack_all(const Bytes &stream, std::size_t size)
{
    Bytes out(size + 1);  // one spare byte: a stream that writes too much is caught
    int n = unpack(stream.data(), static_cast<unsigned>(stream.size()), out.data(),
                   static_cast<unsigned>(out.size()));
    if (n < 0)
        return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

Trace round_trip(const Bytes &input, int level, const std::string &what)
{
    Options o;
    o.level = level;
    Bytes stream = compress(input.data(), input.size(), o);
    Bytes back = unpack_all(stream, input.size());
    // EXPECT rather than ASSERT, so a mismatch still lets the later checks run and the trace
    // return.
    EXPECT_EQ(back.size(), input.size()) << what << " level " << level;
    EXPECT_TRUE(back == input) << what << " level " << level << ": decoded bytes differ";
    Trace t = trace_stream(stream);
    EXPECT_TRUE(t.ok) << what << " level " << level << ": trace decoder stopped early";
    EXPECT_TRUE(t.output == input) << what << " level " << level;
    return t;
}

Bytes hex(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

KindCount count_kinds(const Trace &t)
{
    KindCount c;
    // Starting from Literal keeps a repeat that opens the trace out of repeat_after_match.
    TokenKind prev = TokenKind::Literal;
    for (const TracedToken &tok : t.tokens) {
        c.by_kind[static_cast<std::size_t>(tok.kind)]++;
        if (tok.kind == TokenKind::LongMatch) {
            if (tok.distance < kNearLimit)
                c.long_near++;
            else if (tok.distance < kMidLimit)
                c.long_mid++;
            else if (tok.distance < kFarLimit)
                c.long_far++;
            else
                c.long_farthest++;
        }
        if (tok.kind == TokenKind::SingleByte && tok.distance == 0)
            c.zero_single++;
        if (tok.kind == TokenKind::RepeatMatch &&
            (prev == TokenKind::LongMatch || prev == TokenKind::ShortMatch || prev == TokenKind::RepeatMatch))
            c.repeat_after_match++;
        prev = tok.kind;
    }
    return c;
}

Bytes planted_copies(unsigned seed, std::size_t size, std::size_t max_distance, unsigned max_copy,
                     unsigned alphabet)
{
    // Raw mt19937 outputs are fixed by the standard, so a seed gives the same bytes everywhere.
    // max_distance, max_copy and alphabet must be nonzero, as each ends up in a modulus.
    std::mt19937 rng(seed);
    Bytes input;
    while (input.size() < size) {
        // Inputs of up to 5000 bytes hold no planted copies. The last run is not cut, so the
        // result can exceed size.
        if (input.size() > 5000 && rng() % 3 == 0) {
            std::size_t dist = 1 + rng() % std::min<std::size_t>(input.size() - 1, max_distance);
            // Copies are 3 to max_copy + 2 bytes long; input grows with each push, so the distance
            // stays constant and copies may overlap themselves.
            for (std::size_t n = 3 + rng() % max_copy; n > 0; --n)
                input.push_back(input[input.size() - dist]);
        } else {
            for (std::size_t n = 1 + rng() % 20; n > 0; --n)
                input.push_back(static_cast<std::uint8_t>(rng() % alphabet));
        }
    }
    return input;
}

}  // namespace quorvel::lz::test
