/*
 * Walks the resource tree of a 32-bit PE image held in memory and reports file offsets instead of
 * copying data. find_resources() first has read_sections() collect the section table and the
 * directory's RVA, then descends through type, name and language to a leaf. Positions in the tree
 * are RVAs or offsets from its root, so file_offset() must translate them before bytes are read.
 * Reader checks bounds and puts the reason for a failure into the caller's string.
 */
#include "tool/pe_resources.h"

#include "tool/pe_layout.h"

namespace quorvel {
namespace {

using namespace pe;

// PE32 header fields used here, besides the common ones.
constexpr std::size_t kDataDirectoriesOffset = 96;  // in the PE32 optional header
constexpr unsigned kResourceDirectory = 2;

// The resource tree: IMAGE_RESOURCE_DIRECTORY (16 bytes, the two entry counts at 12 and
// 14), then its 8-byte entries; the high bit of an entry's second word marks a
// subdirectory. A leaf is IMAGE_RESOURCE_DATA_ENTRY: the data's RVA and size.
constexpr std::size_t kDirectorySize = 16;
constexpr std::size_t kEntrySize = 8;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::uint32_t kNameBit = 0x80000000u;

class Reader {
  public:
    Reader(const std::vector<std::uint8_t> &b, std::string *why) : b_(b), why_(why) {}

    bool u16(std::size_t at, std::uint32_t *v) const
    {
        // Comparing `at` with the size first keeps the subtraction from wrapping; with one byte
        // left the difference is 1 and the read is refused.
        if (at > b_.size() || b_.size() - at < 2)
            return fail("the PE header is cut short");
        *v = b_[at] | (b_[at + 1] << 8);
        return true;
    }
    bool u32(std::size_t at, std::uint32_t *v) const
    {
        if (at > b_.size() || b_.size() - at < 4)
            return fail("the PE header is cut short");
        *v = b_[at] | (b_[at + 1] << 8) | (b_[at + 2] << 16) | ((std::uint32_t)b_[at + 3] << 24);
        return true;
    }
    bool fail(const char *reason) const
    {
        *why_ = reason;
        return false;
    }

  private:
    const std::vector<std::uint8_t> &b_;
    std::string *why_;
};

struct Section {
    std::uint32_t rva, virtual_size, raw_offset, raw_size;
};

bool read_sections(const std::vector<std::uint8_t> &image, const Reader &r, std::vector<Section> *sections,
                   std::uint32_t *rsrc_rva, std::string *why)
{
    Headers h;
    if (const char *reason = locate_headers(image, image.size(), &h))
        return r.fail(reason);
    std::uint32_t magic, directories;
    if (!r.u16(h.optional, &magic))
        return false;
    // PE32+ has its data directories 16 bytes further on, so the fixed offsets below hold for PE32
    // only.
    if (magic != kPe32Magic)
        return r.fail("it is not a 32-bit PE image");
    if (!r.u32(h.optional + 92, &directories))
        return false;
    // Index 2 needs at least 3 directories and an optional header of 96 + 8 * 3 = 120 bytes; its
    // entry starts at 96 + 16 = 112.
    if (directories <= kResourceDirectory || kDataDirectoriesOffset + 8 * (kResourceDirectory + 1) > h.optional_size) {
        *why = "it has no resource directory";
        return false;
    }
    if (!r.u32(h.optional + kDataDirectoriesOffset + 8 * kResourceDirectory, rsrc_rva))
        return false;
    if (*rsrc_rva == 0) {
        *why = "it has no resources";
        return false;
    }
    for (std::size_t i = 0; i < h.count; i++) {
        std::size_t at = h.table + i * kSectionHeaderSize;
        // le32() checks nothing itself; locate_headers() has already placed the whole table inside
        // the image.
        sections->push_back({le32(image, at + kRvaOffset), le32(image, at + kVirtualSizeOffset),
                             le32(image, at + kRawPointerOffset), le32(image, at + kRawSizeOffset)});
    }
    return true;
}

// The file offset of `size` bytes at `rva`, when they lie in one section's file data.
bool file_offset(const std::vector<Section> &sections, std::size_t file_size, std::uint32_t rva, std::uint32_t size,
                 std::size_t *out)
{
    for (const Section &s : sections) {
        // Only bytes backed by the file count. With rva 0x1000, raw_offset 0x400 and raw_size
        // 0x200, address 0x1010 maps to 0x410, while 0x1200 is passed over even if the section is
        // larger in memory.
        if (rva < s.rva || rva - s.rva >= s.raw_size)
            continue;
        std::uint32_t into = rva - s.rva;
        // The first section that holds the address decides, so a range may not run on into the
        // next one.
        if (size > s.raw_size - into)
            return false;
        std::size_t at = (std::size_t)s.raw_offset + into;
        if (at > file_size || file_size - at < size)
            return false;
        *out = at;
        return true;
    }
    return false;
}

}  // namespace

bool find_resources(const std::vector<std::uint8_t> &image, std::uint32_t type, std::vector<ResourceSpan> *out,
                    std::string *why)
{
    // After a false return the list may still hold the spans found before the damage.
    out->clear();
    Reader r(image, why);
    std::vector<Section> sections;
    std::uint32_t rsrc_rva;
    if (!read_sections(image, r, &sections, &rsrc_rva, why))
        return false;
    std::size_t root;
    if (!file_offset(sections, image.size(), rsrc_rva, kDirectorySize, &root))
        return r.fail("its resource directory lies outside the file");

    // A directory at `offset` (from the resource section's start): its entries.
    auto entries = [&](std::uint32_t offset, std::vector<std::pair<std::uint32_t, std::uint32_t>> *list) {
        list->clear();
        std::size_t at;
        std::uint32_t named, ids;
        if (!file_offset(sections, image.size(), rsrc_rva + offset, kDirectorySize, &at) || !r.u16(at + 12, &named) ||
            !r.u16(at + 14, &ids))
            return r.fail("its resource directory is damaged");
        // Two 16-bit counts add up to at most 131070, so the byte size n * kEntrySize fits in 32
        // bits.
        std::uint32_t n = named + ids;
        std::size_t first;
        if (!file_offset(sections, image.size(), rsrc_rva + offset + kDirectorySize, n * kEntrySize, &first))
            return r.fail("its resource directory is damaged");
        for (std::uint32_t i = 0; i < n; i++) {
            std::uint32_t name = 0, target = 0;
            // The results can be ignored because file_offset() has just placed all n entries
            // inside the file.
            r.u32(first + i * kEntrySize, &name);
            r.u32(first + i * kEntrySize + 4, &target);
            list->push_back({name, target});
        }
        return true;
    };

    std::vector<std::pair<std::uint32_t, std::uint32_t>> types, names, languages;
    if (!entries(0, &types))
        return false;
    for (const auto &t : types) {
        if (t.first != type)
            continue;
        if (!(t.second & kSubdirectoryBit) || !entries(t.second & ~kSubdirectoryBit, &names))
            return r.fail("its resource directory is damaged");
        for (const auto &n : names) {
            if (n.first & kNameBit)
                continue;  // only numbered resources are looked up
            // The test for an empty list must come before languages[0] is read. The first language
            // has to be a leaf, so its high bit must be clear.
            if (!(n.second & kSubdirectoryBit) || !entries(n.second & ~kSubdirectoryBit, &languages) ||
                languages.empty() || (languages[0].second & kSubdirectoryBit))
                return r.fail("its resource directory is damaged");
            std::size_t leaf;
            std::uint32_t data_rva, data_size;
            // The leaf's position counts from the root of the tree, but the data address stored in
            // it is already an RVA, so rsrc_rva is added here and not for the data.
            if (!file_offset(sections, image.size(), rsrc_rva + languages[0].second, 16, &leaf) ||
                !r.u32(leaf, &data_rva) || !r.u32(leaf + 4, &data_size))
                return r.fail("its resource directory is damaged");
            ResourceSpan span;
            span.id = n.first;
            span.size = data_size;
            if (!file_offset(sections, image.size(), data_rva, data_size, &span.offset))
                return r.fail("a resource lies outside the file");
            out->push_back(span);
        }
    }
    // A type the image does not contain is no error: the result is true with an empty list.
    return true;
}

}  // namespace quorvel
