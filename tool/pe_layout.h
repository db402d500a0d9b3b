// The headers of a Windows program, as far as the tool reads them: the MZ header's
// pointer to the PE header, the signature, the COFF header and the section table behind
// it, the optional header's magic. Every reader of those headers takes the numbers from
// here, with the little-endian fields they are stored in.
#ifndef QUORVEL_TOOL_PE_LAYOUT_H
#define QUORVEL_TOOL_PE_LAYOUT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::pe {

constexpr std::size_t kLfanewOffset = 0x3C;       // in the MZ header: where the PE header starts
constexpr std::uint32_t kSignature = 0x00004550u;  // "PE\0\0", then the COFF header
constexpr std::size_t kCoffSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::uint32_t kPe32Magic = 0x10B, kPe32PlusMagic = 0x20B;  // the optional header's first word
// Inside a section header.
constexpr std::size_t kVirtualSizeOffset = 8, kRvaOffset = 12, kRawSizeOffset = 16, kRawPointerOffset = 20;

// The field at `at`; the caller has checked that it lies inside `b`.
inline std::uint32_t le16(const std::vector<std::uint8_t> &b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
inline std::uint32_t le32(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

// Where the headers behind the MZ header lie.
struct Headers {
    std::size_t coff = 0;           // the COFF header, behind the signature
    std::size_t optional = 0;       // the optional header, behind the COFF header
    std::size_t optional_size = 0;  // as the COFF header gives it
    std::size_t table = 0;          // the section table, behind the optional header
    std::size_t count = 0;          // its entries
};

// The headers of `b`, all of them (the section table included) inside its first `limit`
// bytes; nullptr, or why they cannot be read there.
inline const char *locate_headers(const std::vector<std::uint8_t> &b, std::size_t limit, Headers *h)
{
    limit = std::min(limit, b.size());
    if (limit < kLfanewOffset + 4)
        return "the PE header is cut short";
    std::size_t pe = le32(b, kLfanewOffset);
    if (pe > limit || limit - pe < 4 + kCoffSize)
        return "the PE header is cut short";
    if (le32(b, pe) != kSignature)
        return "it has no PE header";
    h->coff = pe + 4;
    h->count = le16(b, h->coff + 2);
    h->optional_size = le16(b, h->coff + 16);
    h->optional = h->coff + kCoffSize;
    h->table = h->optional + h->optional_size;
    if (h->table > limit || (limit - h->table) / kSectionHeaderSize < h->count)
        return "its section table is cut short";
    return nullptr;
}

}  // namespace quorvel::pe

#endif
