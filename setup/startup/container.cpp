#include "container.h"
#include "crc32.h"
#include "package.h"

int package_end(int file_size, unsigned certificate_offset)
{
    if (certificate_offset && file_size > 0 && certificate_offset < (unsigned)file_size)
        return (int)certificate_offset;
    return file_size;
}

bool package_verify(const unsigned char *package, unsigned size)
{
    return size >= PACKAGE_UNPACKED_OFFSET &&
           package_crc32(package + PACKAGE_UNPACKED_OFFSET, size - PACKAGE_UNPACKED_OFFSET) ==
               package_read_u32(package + PACKAGE_CRC_OFFSET);
}
