#ifndef QUORVEL_UNPACK_H
#define QUORVEL_UNPACK_H

/* Returned by unpack() for a stream that breaks the format. */
#define UNPACK_DAMAGED (-1)

/*
 * Decodes the compressed stream src[0..src_len) into dst[0..dst_capacity) and returns the
 * number of bytes written, or UNPACK_DAMAGED.
 *
 * Promise: it never reads outside src nor writes outside dst, whatever the input. A stream
 * is damaged when the input runs out before the end marker, the output would pass
 * dst_capacity, a match distance is 0 or reaches before the first byte written (or past
 * 32 bits), a repeat match comes before any distance was set, or a length reaches 2^31.
 * The bytes of dst past the returned size, and all of it for a damaged stream, may have
 * been written to.
 */
int unpack(const unsigned char *src, unsigned src_len, unsigned char *dst, unsigned dst_capacity);

#endif
