#include "unpack.h"

/*
 * Token bit patterns (control bits come from tag bytes, most significant bit first; the
 * very first byte of the stream is a literal with no control bit):
 *
 *   0               literal: one stream byte is copied
 *   10 G [b] L      long match. G = 2: repeat match of length L at the last distance.
 *                   G >= 3: distance D = (G - 3) * 256 + b, then L, adjusted by D:
 *                   D < 128: +2, D < 1280: +0, D < 32000: +1, else +2
 *   110 b           short match: D = b >> 1 (1..127), length 2 + (b & 1); b < 2 ends
 *   111 dddd        single byte: d = 0 writes a zero, else copies the byte at distance d
 *
 * G and L are gamma numbers: start at 1, then pairs (data bit, continue bit).
 * A repeat match is recognised after every kind of token.
 *
 * Speed: the bit reader lives in registers, inlined where each bit is read, and input
 * bounds are tested once per token, not once per byte. A token reads at most
 * kMaxTokenBytes bytes (the gamma numbers are bounded), so while more than that are left
 * it reads without tests; the last bytes are copied to a zero-filled buffer twice that
 * size and read from there. A token that starts past the copied bytes, or an end marker
 * that lies past them, means the stream was cut short. Apart from distances past 32 bits
 * (refused as soon as G is read), any stream gets the result that a reader testing every
 * byte gives it (tests/support/plain_unpack.h). Matches are copied a word at a time where
 * they can be.
 */

namespace {

/* The longest token is a long match: 2 prefix bits, G (23 pairs below 2^24, 46 bits), its
 * byte, and L (30 pairs and the data bit that passes 2^31, 61 bits, when it is refused):
 * 109 bits come from at most 14 tag bytes, plus the byte. */
const unsigned kMaxTokenBytes = 15;

/* G of 2^24 or more would put the distance past 32 bits: no output is that long. */
const unsigned kGammaDistanceBound = 1u << 24;
/* L of 2^31 or more: the returned size is an int, and L plus its adjustment must not wrap. */
const unsigned kGammaLengthBound = 1u << 31;

/* Matches at least a word back (4 bytes in setup, 8 on a 64-bit host) are copied a word at
 * a time: each word comes from bytes written before it, so the copy stays a byte-by-byte
 * copy in effect. */
typedef void *Word;

} // namespace

int unpack(const unsigned char *src, unsigned src_len, unsigned char *dst, unsigned dst_capacity)
{
    unsigned char tail[2 * kMaxTokenBytes];
    const unsigned char *in = src;
    const unsigned char *in_end = src + src_len;
    /* The first token at or past `limit` moves reading to `tail`. */
    const unsigned char *limit = src_len > kMaxTokenBytes ? in_end - kMaxTokenBytes : src;
    unsigned char *out = dst;
    unsigned char *const out_end = dst + dst_capacity;
    /* A tag byte sits in bits 8..1 above a stop bit and moves up one bit per read: the bit
     * read is bit 8, and once the low byte holds nothing but zeros the next tag byte is
     * due (bits above 8 are left over, never read). One 0 bit is pending at the start:
     * the stream's first byte is a literal without a control bit. */
    unsigned tag = 0x40;
    unsigned last = 0; /* 0: no distance set yet */
    unsigned dist, len, v;

    auto next_bit = [&]() __attribute__((always_inline)) -> unsigned {
        tag <<= 1;
        if (!(tag & 0xFF))
            tag = (unsigned)*in++ << 1 | 1;
        return tag >> 8 & 1;
    };
    /* False, and no more bits read, once the number reaches `bound`. */
    auto gamma = [&](unsigned &x, unsigned bound) __attribute__((always_inline)) -> bool {
        x = 1;
        do {
            x = x * 2 + next_bit();
            if (x >= bound)
                return false;
        } while (next_bit());
        return true;
    };

    for (;;) {
        unsigned char b;
        if (in >= limit) {
            /* In the copy, `limit` is one past its bytes: only a token that starts past
             * them comes here again. */
            if (in > in_end)
                goto damaged;
            unsigned left = (unsigned)(in_end - in);
            __builtin_memset(tail, 0, sizeof tail);
            for (unsigned i = 0; i < left; i++)
                tail[i] = in[i];
            in = tail;
            in_end = tail + left;
            limit = in_end + 1;
        }
        if (!next_bit()) {
            b = *in++;
        store:
            if (out == out_end)
                goto damaged;
            *out++ = b;
            continue;
        }
        if (!next_bit()) {
            unsigned adjust = 0;
            if (!gamma(v, kGammaDistanceBound))
                goto damaged;
            dist = last;
            if (v != 2) {
                v -= 3;
                dist = v << 8 | *in++;
                last = dist;
                /* +2 below 128 (the subtraction wraps), +0 below 1280, +1 below 32000, +2
                 * from there: two comparisons instead of three. */
                adjust = (dist - 128 >= 1280 - 128) + (dist - 128 >= 32000 - 128);
            }
            if (!gamma(len, kGammaLengthBound))
                goto damaged;
            len += adjust;
        } else if (!next_bit()) {
            v = *in++;
            dist = v >> 1;
            if (dist == 0) {
                if (in > in_end)
                    goto damaged;
                return (int)(out - dst);
            }
            len = 2 + (v & 1);
            last = dist;
        } else {
            dist = 1;
            do
                dist = dist * 2 + next_bit();
            while (dist < 16);
            dist -= 16;
            if (dist == 0) {
                b = 0;
                goto store;
            }
            len = 1;
        }
        /* written - dist wraps for a distance beyond the output and stays at written for 0. */
        if ((unsigned)(out - dst) - dist >= (unsigned)(out - dst) || len > (unsigned)(out_end - out))
            goto damaged;
        const unsigned char *from = out - dist;
        /* A word copy may write up to a word past the match, which later tokens overwrite. */
        if (dist >= sizeof(Word) && (unsigned)(out_end - out) - len >= sizeof(Word)) {
            unsigned i = 0;
            do {
                __builtin_memcpy(out + i, from + i, sizeof(Word));
                i += sizeof(Word);
            } while (i < len);
            out += len;
            continue;
        }
        do
            *out++ = *from++;
        while (--len);
    }
damaged:
    return UNPACK_DAMAGED;
}
