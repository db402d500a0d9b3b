#ifndef QUORVEL_CRC32_H
#define QUORVEL_CRC32_H

/* The standard CRC-32 (reflected polynomial 0xEDB88320, preset and final xor
 * 0xFFFFFFFF), as PNG and Ethernet use it. The table is built on the first call. */
unsigned package_crc32(const unsigned char *data, unsigned length);

#endif
