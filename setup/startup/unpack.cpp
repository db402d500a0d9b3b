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
 */

namespace {

struct Reader {
    const unsigned char *in;
    const unsigned char *in_end;
    unsigned tag;
    bool bad;
};

int next_byte(Reader *r)
{
    if (r->in >= r->in_end) {
        r->bad = true;
        return 0;
    }
    return *r->in++;
}

unsigned next_bit(Reader *r)
{
    unsigned bit = (r->tag >> 7) & 1;
    r->tag = (r->tag << 1) & 0xFF;
    if (r->tag == 0) {
        unsigned b = (unsigned)next_byte(r);
        bit = b >> 7;
        r->tag = ((b << 1) | 1) & 0xFF;
    }
    return bit;
}

/* Gamma numbers larger than any buffer mean a damaged stream; stop before they overflow. */
unsigned gamma(Reader *r)
{
    unsigned v = 1;
    do {
        if (v > 0x3FFFFFFFu) {
            r->bad = true;
            return 0;
        }
        v = v * 2 + next_bit(r);
    } while (next_bit(r) && !r->bad);
    return v;
}

} // namespace

int unpack(const unsigned char *src, unsigned src_len, unsigned char *dst, unsigned dst_capacity)
{
    Reader r;
    r.in = src;
    r.in_end = src + src_len;
    r.tag = 0x80;
    r.bad = false;
    unsigned out = 0;
    unsigned last = 0; /* 0: no distance set yet */

    if (dst_capacity == 0 || src_len == 0)
        return UNPACK_DAMAGED;
    dst[out++] = (unsigned char)next_byte(&r);

    for (;;) {
        unsigned dist, len;
        if (!next_bit(&r)) {
            unsigned char b = (unsigned char)next_byte(&r);
            if (r.bad || out >= dst_capacity)
                return UNPACK_DAMAGED;
            dst[out++] = b;
            continue;
        }
        if (!next_bit(&r)) {
            unsigned g = gamma(&r);
            if (r.bad)
                return UNPACK_DAMAGED;
            if (g == 2) {
                dist = last;
                len = gamma(&r);
            } else {
                if (g - 3 > (0xFFFFFFFFu >> 8))
                    return UNPACK_DAMAGED;
                dist = ((g - 3) << 8) + (unsigned)next_byte(&r);
                len = gamma(&r);
                if (dist >= 32000)
                    len += 2;
                else if (dist >= 1280)
                    len += 1;
                else if (dist < 128)
                    len += 2;
                last = dist;
            }
        } else if (!next_bit(&r)) {
            unsigned b = (unsigned)next_byte(&r);
            if (r.bad)
                return UNPACK_DAMAGED;
            dist = b >> 1;
            if (dist == 0)
                return (int)out;
            len = 2 + (b & 1);
            last = dist;
        } else {
            unsigned d = 0;
            for (int i = 0; i < 4; i++)
                d = (d << 1) | next_bit(&r);
            if (r.bad || out >= dst_capacity)
                return UNPACK_DAMAGED;
            if (d == 0) {
                dst[out++] = 0;
                continue;
            }
            if (d > out)
                return UNPACK_DAMAGED;
            dst[out] = dst[out - d];
            out++;
            continue;
        }
        if (r.bad || dist == 0 || dist > out || len > dst_capacity - out)
            return UNPACK_DAMAGED;
        for (unsigned i = 0; i < len; i++, out++)
            dst[out] = dst[out - dist];
    }
}
