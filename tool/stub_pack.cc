/*
 * Turns a linked PE program into one whose data section takes no room in the file. pack_stub_data
 * checks the headers through read_layout and then the order and position of the three sections,
 * compresses the data and decodes it again as a test. Only then does it build the new file from
 * the old bytes and rewrite the header fields that moved or grew. The input is never changed, and
 * *packed is assigned at the very end, so a false return leaves it alone and gives the reason in
 * *why.
 */
#include "tool/stub_pack.h"

#include <algorithm>

#include "lz.h"
#include "setup/startup/unpack.h"
#include "tool/pe_layout.h"

namespace quorvel {
namespace {

using namespace pe;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kInitialisedData = 0x40;    // IMAGE_SCN_CNT_INITIALIZED_DATA
constexpr std::uint32_t kUninitialisedData = 0x80;  // IMAGE_SCN_CNT_UNINITIALIZED_DATA

// The header fields this step reads or rewrites, as offsets into the file.
struct Layout {
    std::size_t optional = 0;  // the optional header
    std::size_t table = 0;     // the section table
    unsigned count = 0;
};

// Stores v low byte first, the order PE headers use, whatever the order of the host. The caller
// makes sure that at + 3 lies inside b.
void put32(Bytes &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (std::uint8_t)(v >> (8 * i));
}

// Rounds up to a multiple: with alignment 512, 1000 becomes 1511 / 512 * 512 = 1024, and 1024
// stays 1024. alignment must not be 0, which pack_stub_data rules out before its first call.
std::uint32_t align_up(std::uint32_t v, std::uint32_t alignment)
{
    return (v + alignment - 1) / alignment * alignment;
}

// Section header fields, relative to the header.
enum : std::size_t { kVirtualSize = 8, kAddress = 12, kRawSize = 16, kRawOffset = 20, kFlags = 36 };
// Optional header fields.
enum : std::size_t {
    kInitialisedSize = 8, kUninitialisedSize = 12, kSectionAlignment = 32, kFileAlignment = 36,
    kImageSize = 56
};

bool read_layout(const Bytes &f, Layout *l, std::string *why)
{
    if (f.size() < 0x40 || f[0] != 'M' || f[1] != 'Z') {
        *why = "not a program file (no MZ header)";
        return false;
    }
    std::size_t pe = le32(f, kLfanewOffset);
    // At least 64 bytes are known to be there, so this subtraction cannot wrap below zero, and
    // nothing is added to an offset taken from the file before it is checked.
    if (pe > f.size() - 4 - kCoffSize || le32(f, pe) != kSignature) {
        *why = "no PE header";
        return false;
    }
    // Count and optional header size come from the COFF header behind the signature. With the
    // signature at 128 and an optional header of 224 bytes, optional is 152 and table 376.
    l->count = le16(f, pe + 6);
    l->optional = pe + 4 + kCoffSize;
    l->table = l->optional + le16(f, pe + 20);
    // 64 bytes take in kImageSize, the furthest optional header field used here, which ends at
    // byte 60.
    if (l->optional + 64 > f.size() || l->table + kSectionHeaderSize * l->count > f.size()) {
        *why = "the headers run past the end of the file";
        return false;
    }
    return true;
}

// A section name fills 8 bytes and has no terminator when it is 8 characters long, so the search
// for the zero stops there.
std::string name_of(const Bytes &f, std::size_t header)
{
    const char *p = (const char *)&f[header];
    return std::string(p, std::find(p, p + 8, '\0'));
}

}  // namespace

bool pack_stub_data(const Bytes &linked, Bytes *packed, StubPackStats *stats, std::string *why)
{
    Layout l;
    if (!read_layout(linked, &l, why))
        return false;
    const std::vector<std::string> expected = {".text", ".data", ".rsrc"};
    if (l.count != expected.size()) {
        *why = std::to_string(l.count) + " sections, not the three of cmake/tiny.ld";
        return false;
    }
    for (unsigned i = 0; i < l.count; i++)
        if (name_of(linked, l.table + kSectionHeaderSize * i) != expected[i]) {
            *why = "section " + std::to_string(i + 1) + " is " + name_of(linked, l.table + kSectionHeaderSize * i) +
                   ", not " + expected[i];
            return false;
        }
    const std::size_t text = l.table, data = l.table + kSectionHeaderSize, rsrc = l.table + 2 * kSectionHeaderSize;
    auto field = [&](std::size_t header, std::size_t at) { return le32(linked, header + at); };
    std::uint32_t file_alignment = le32(linked, l.optional + kFileAlignment);
    std::uint32_t section_alignment = le32(linked, l.optional + kSectionAlignment);
    if (file_alignment == 0 || section_alignment == 0) {
        *why = "no file or section alignment";
        return false;
    }
    if (!(field(data, kFlags) & kInitialisedData) || field(data, kRawSize) == 0) {
        *why = "the data section holds no bytes in the file: packed already?";
        return false;
    }
    // In the file: .text, .data, .rsrc, each right behind the one before, and nothing
    // behind .rsrc; in memory .rsrc comes last, so that it can grow.
    std::uint32_t data_at = field(data, kRawOffset), data_raw = field(data, kRawSize);
    // The virtual size is the true length of .rsrc without its padding in the file, so the byte
    // count is the last 4 bytes within it.
    std::uint32_t rsrc_at = field(rsrc, kRawOffset), rsrc_size = field(rsrc, kVirtualSize);
    // Sections that touch let .rsrc move down over the data with one copy. A virtual size of .data
    // above its raw size would make the compression read into .rsrc, and an .rsrc below 4 bytes
    // has no room for the count.
    if (field(text, kRawOffset) + field(text, kRawSize) != data_at || data_at + data_raw != rsrc_at ||
        (std::uint64_t)rsrc_at + field(rsrc, kRawSize) != linked.size() ||
        field(data, kVirtualSize) > data_raw || rsrc_size < 4 || rsrc_size > field(rsrc, kRawSize) ||
        field(rsrc, kAddress) < field(data, kAddress) || field(data, kAddress) < field(text, kAddress)) {
        *why = "the sections are not laid out as cmake/tiny.ld lays them out";
        return false;
    }
    std::size_t count_at = rsrc_at + rsrc_size - 4;
    if (le32(linked, count_at) != 0) {
        *why = "the byte count at the end of .rsrc is not 0: packed already?";
        return false;
    }

    const std::uint8_t *bytes = linked.data() + data_at;
    std::uint32_t data_size = field(data, kVirtualSize);
    if (data_size == 0) {
        *why = "the data section is empty";
        return false;
    }
    Bytes stream = lz::compress(bytes, data_size);
    // Checked with setup's own decoder, as start-up will decode it.
    Bytes check(data_size);
    // The returned length matters as well as the bytes: check starts as zeros, so a stream that
    // stops short of trailing zeros would still compare equal.
    if (unpack(stream.data(), (unsigned)stream.size(), check.data(), data_size) != (int)data_size ||
        !std::equal(check.begin(), check.end(), bytes)) {
        *why = "the stream does not decode to the data section";
        return false;
    }

    // Everything up to the data section, then .rsrc with the count and the stream.
    Bytes out(linked.begin(), linked.begin() + data_at);
    // Copies rsrc_size bytes, not the raw size: the old padding is dropped and the stream can
    // start right behind the count.
    out.insert(out.end(), linked.begin() + rsrc_at, linked.begin() + rsrc_at + rsrc_size);
    // Has to come before the stream is appended, while the count is still the last 4 bytes of out.
    put32(out, out.size() - 4, (std::uint32_t)stream.size());
    out.insert(out.end(), stream.begin(), stream.end());
    std::uint32_t new_rsrc_size = rsrc_size + (std::uint32_t)stream.size();
    // An .rsrc of 600 bytes with a stream of 1000 needs 1600, which takes 2048 in the file at an
    // alignment of 512.
    std::uint32_t new_rsrc_raw = align_up(new_rsrc_size, file_alignment);
    out.resize(data_at + new_rsrc_raw, 0);

    // Address and virtual size of .data stay as linked, so the loader still reserves the same
    // zero-filled memory for the decoded bytes. Old values are read from linked, so the order of
    // these writes does not matter.
    put32(out, data + kRawOffset, 0);
    put32(out, data + kRawSize, 0);
    put32(out, data + kFlags, (field(data, kFlags) & ~kInitialisedData) | kUninitialisedData);
    put32(out, rsrc + kRawOffset, data_at);
    put32(out, rsrc + kVirtualSize, new_rsrc_size);
    put32(out, rsrc + kRawSize, new_rsrc_raw);
    std::size_t o = l.optional;
    put32(out, o + kInitialisedSize,
          le32(linked, o + kInitialisedSize) - data_raw - field(rsrc, kRawSize) + new_rsrc_raw);
    put32(out, o + kUninitialisedSize,
          le32(linked, o + kUninitialisedSize) + align_up(data_size, file_alignment));
    // .rsrc is the last section in memory, so its new end, rounded to the section alignment, is
    // the end of the image.
    put32(out, o + kImageSize, align_up(field(rsrc, kAddress) + new_rsrc_size, section_alignment));

    *packed = std::move(out);
    stats->data_size = data_size;
    stats->stream_size = stream.size();
    return true;
}

}  // namespace quorvel
