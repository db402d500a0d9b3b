// setup.exe as a file: the stub, then the package (CRC-32, unpacked size, stream), and
// perhaps an Authenticode table that a signing tool appended behind the package.
#ifndef QUORVEL_TOOL_CONTAINER_H
#define QUORVEL_TOOL_CONTAINER_H

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

// stub + package. The package is padded with zero bytes behind the stream's end marker
// to a multiple of 8 bytes of the file, so that a signing tool, which aligns the table
// it appends to 8, adds nothing to the package and its CRC-32 still holds after signing.
std::vector<std::uint8_t> make_setup(const std::vector<std::uint8_t> &stub, std::uint32_t unpacked_size,
                                     const std::vector<std::uint8_t> &stream);

// Where the package lies in a setup file: from STUB_SIZE up to the start of the
// certificate table named by the PE optional header's Security directory, or to the end
// of the file. False with a reason for a file that holds no package.
struct PackageSpan {
    std::size_t offset = 0;
    std::size_t size = 0;
    bool signed_file = false;
    std::size_t certificate_size = 0;
};
bool locate_package(const std::vector<std::uint8_t> &file, PackageSpan *span, std::string *why);

// A package checked and decoded by the stub's own CRC-32 and decoder.
struct Decoded {
    PackageSpan span;
    std::uint32_t stored_crc = 0, computed_crc = 0;
    std::uint32_t unpacked_size = 0;
    std::vector<std::uint8_t> image;
};
// False with the reason ("CRC-32 mismatch: ...") when the package is damaged.
bool decode_package(const std::vector<std::uint8_t> &file, Decoded *out, std::string *why);

// Everything setup reads of an image, checked with its own readers (header_locate,
// bitmap_read, script_check). False with the reason.
bool check_image(const std::vector<std::uint8_t> &image, std::string *why);

}  // namespace quorvel

#endif
