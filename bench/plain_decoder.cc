// The plain reading of the stream, under a name of its own, compiled with the decoder's
// flags: the benchmark's yardstick when no reference decoder is given.
#include "tests/support/plain_unpack.h"

int plain_unpack_at_stub_flags(const unsigned char *src, unsigned src_len, unsigned char *dst, unsigned dst_capacity)
{
    return plain::unpack(src, src_len, dst, dst_capacity);
}
