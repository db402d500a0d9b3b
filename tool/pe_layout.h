// The headers of a Windows program, as far as the tool reads them: the MZ header's
// pointer to the PE header, the signature, the COFF header and the section table behind
// it, the optional header's magic. Every reader of those headers takes the numbers from
// here, with the little-endian fields they are stored in.
#ifndef QUORVEL_TOOL_PE_LAYOUT_H
#define QUORVEL_TOOL_PE_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::pe {

constexpr std::size_t kLfanewOffset = 0x3C;       // in the MZ header: where the PE header starts
constexpr std::uint32_t kSignature = 0x00004550u;  // "PE\0\0", then the COFF header
constexpr std::size_t kCoffSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kPe32Magic = 0x10B, kPe32PlusMagic = 0x20B;  // the optional header's first word

// The field at `at`; the caller has checked that it lies inside `b`.
inline std::uint32_t le16(const std::vector<std::uint8_t> &b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
inline std::uint32_t le32(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

}  // namespace quorvel::pe

#endif
