#include "container.h"
#include "crc32.h"
#include "common/package.h"

int package_end(int file_size, unsigned certificate_offset)
{
    if (certificate_offset && file_size > 0 && certificate_offset < (unsigned)file_size)
        return (int)certificate_offset;
    return file_size;
}

unsigned package_length(const unsigned char *package, unsigned size, bool signed_file)
{
    if (size < PACKAGE_UNPACKED_OFFSET)
        return 0;
    unsigned stored = package_read_u32(package + PACKAGE_CRC_OFFSET);
    /* A signer aligns its certificate table to 8 bytes with up to 7 zero bytes behind the
     * package: a signed file's package may end before them. */
    for (unsigned pad = 0;; pad++, size--) {
        if (package_crc32(package + PACKAGE_UNPACKED_OFFSET, size - PACKAGE_UNPACKED_OFFSET) == stored)
            return size;
        if (!signed_file || pad == 7 || size <= PACKAGE_UNPACKED_OFFSET || package[size - 1])
            return 0;
    }
}

bool package_verify(const unsigned char *package, unsigned size, bool signed_file)
{
    return package_length(package, size, signed_file) != 0;
}
