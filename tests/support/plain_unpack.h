// The stub's stream read the plain way, one bit and one byte at a time with every read
// tested: the yardstick the stub's decoder (setup/startup/unpack.cpp) is compared with.
// Same results for every input and capacity below 4 GiB - 768 bytes (where a distance
// could not even be written), and the same bytes for every stream it accepts.
#ifndef QUORVEL_TEST_PLAIN_UNPACK_H
#define QUORVEL_TEST_PLAIN_UNPACK_H

#include "setup/startup/unpack.h"

namespace plain {

class Reader {
public:
    Reader(const unsigned char *in, unsigned size) : in_(in), end_(in + size) {}

    bool bad() const { return bad_; }

    unsigned byte()
    {
        if (in_ == end_) {
            bad_ = true;
            return 0;
        }
        return *in_++;
    }

    unsigned bit()
    {
        if (bits_ == 0) {
            tag_ = byte();
            bits_ = 8;
        }
        bits_--;
        return (tag_ >> bits_) & 1;
    }

    // Refused (bad) once the number reaches 2^31, as the stub refuses it.
    unsigned gamma()
    {
        unsigned v = 1;
        do {
            v = v * 2 + bit();
            if (v >= 1u << 31) {
                bad_ = true;
                return 0;
            }
        } while (bit() && !bad_);
        return v;
    }

private:
    const unsigned char *in_;
    const unsigned char *end_;
    unsigned tag_ = 0;
    unsigned bits_ = 0;
    bool bad_ = false;
};

inline int unpack(const unsigned char *src, unsigned src_len, unsigned char *dst, unsigned capacity)
{
    Reader r(src, src_len);
    unsigned out = 0, last = 0;
    unsigned first = r.byte();
    if (r.bad() || capacity == 0)
        return UNPACK_DAMAGED;
    dst[out++] = (unsigned char)first;
    for (;;) {
        unsigned dist, len;
        if (!r.bit()) {
            unsigned b = r.byte();
            if (r.bad() || out == capacity)
                return UNPACK_DAMAGED;
            dst[out++] = (unsigned char)b;
            continue;
        }
        if (!r.bit()) {
            unsigned g = r.gamma();
            if (r.bad())
                return UNPACK_DAMAGED;
            if (g == 2) {
                dist = last;
                len = r.gamma();
            } else {
                if (g - 3 > 0xFFFFFFu) // the distance would not fit in 32 bits
                    return UNPACK_DAMAGED;
                dist = (g - 3) * 256 + r.byte();
                len = r.gamma();
                if (dist < 128)
                    len += 2;
                else if (dist >= 32000)
                    len += 2;
                else if (dist >= 1280)
                    len += 1;
                last = dist;
            }
        } else if (!r.bit()) {
            unsigned b = r.byte();
            if (r.bad())
                return UNPACK_DAMAGED;
            if (b < 2)
                return (int)out;
            dist = b >> 1;
            len = 2 + (b & 1);
            last = dist;
        } else {
            dist = 0;
            for (int i = 0; i < 4; i++)
                dist = dist * 2 + r.bit();
            len = 1;
            if (dist == 0) {
                if (r.bad() || out == capacity)
                    return UNPACK_DAMAGED;
                dst[out++] = 0;
                continue;
            }
        }
        if (r.bad() || dist == 0 || dist > out || len > capacity - out)
            return UNPACK_DAMAGED;
        for (unsigned i = 0; i < len; i++, out++)
            dst[out] = dst[out - dist];
    }
}

} // namespace plain

#endif
