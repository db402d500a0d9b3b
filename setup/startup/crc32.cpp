/*
 * Computes a CRC-32 byte by byte through a 256-entry table that is built once and kept for later
 * calls.
 */
#include "crc32.h"

static unsigned s_table[256];
static bool s_table_ready;

static void build_table()
{
    for (unsigned n = 0; n < 256; n++) {
        unsigned c = n;
        // Eight shifts, one for each bit of n.
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        s_table[n] = c;
    }
    s_table_ready = true;
}

unsigned package_crc32(const unsigned char *data, unsigned length)
{
    if (!s_table_ready)
        build_table();
    unsigned c = 0xFFFFFFFFu;
    for (unsigned i = 0; i < length; i++)
        c = s_table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
