// The package decoder and the CRC-32 check on any bytes. The input's first four bytes
// give the output's capacity (up to 64 KiB: the bounds are the same for any size, and a
// larger block would come from the sanitizer's slow path on every run), the rest is the
// stream; the output is a heap
// block of exactly that capacity, so that a write past it is seen by the sanitizer. The
// decoder's result, and the bytes of a stream it accepts, must be those of the plain
// reading in tests/support/plain_unpack.h.
#include <cstdint>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "setup/startup/container.h"
#include "common/package.h"
#include "setup/startup/unpack.h"
#include "tests/fuzz/log_check.h"
#include "tests/support/plain_unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    unsigned capacity = package_read_u32(data) & 0xFFFF;
    // The stream in a block of its own size, so that a read past it is seen too.
    std::unique_ptr<unsigned char[]> src(new unsigned char[size - 4 ? size - 4 : 1]);
    std::memcpy(src.get(), data + 4, size - 4);
    std::unique_ptr<unsigned char[]> dst(new unsigned char[capacity ? capacity : 1]);
    int n = unpack(src.get(), (unsigned)(size - 4), dst.get(), capacity);
    if (n != UNPACK_DAMAGED && (n < 0 || (unsigned)n > capacity))
        fuzz::fail("unpack returned a length outside its output");
    std::unique_ptr<unsigned char[]> plain_dst(new unsigned char[capacity ? capacity : 1]);
    int plain_n = plain::unpack(src.get(), (unsigned)(size - 4), plain_dst.get(), capacity);
    if (n != plain_n || (n > 0 && std::memcmp(dst.get(), plain_dst.get(), (size_t)n) != 0))
        fuzz::fail("unpack and the plain reading of the stream disagree");
    // The container check on the same bytes as a package, signed and not.
    for (bool signed_file : {false, true}) {
        unsigned matched = package_length(data, (unsigned)size, signed_file);
        if (matched > size || (matched && matched + 7 < size) || (matched && !signed_file && matched != size))
            fuzz::fail("package_length: a length the package cannot have");
        if ((matched != 0) != package_verify(data, (unsigned)size, signed_file))
            fuzz::fail("package_verify and package_length disagree");
    }
    return 0;
}
