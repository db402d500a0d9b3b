// The packing of setup's data section, on the stub as linked in this build.
#include "tool/stub_pack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "common/package.h"
#include "setup/startup/unpack.h"

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty result, which is why the tests assert that linked is
// not empty.
Bytes read_bytes(const char *path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Reads low byte first; at() throws when the offset is outside the file. The cast keeps the top
// byte from being shifted into the sign bit of an int.
std::uint32_t u32(const Bytes &b, std::size_t at)
{
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | (std::uint32_t)b.at(at + 3) << 24;
}

// The order of the fields matters: section() fills them by position. raw_size and raw_at describe
// the bytes in the file, vsize and va those in memory.
struct Section {
    std::uint32_t vsize, va, raw_size, raw_at, flags;
};

Section section(const Bytes &f, int i)
{
    std::size_t pe = u32(f, 0x3C);
    // Signature and COFF header take 24 bytes, the optional header as many as the field at pe + 20
    // says, and each section header 40. With pe at 128 and an optional header of 224, section 1 is
    // at 416.
    std::size_t h = pe + 24 + (f.at(pe + 20) | f.at(pe + 21) << 8) + 40 * i;
    return {u32(f, h + 8), u32(f, h + 12), u32(f, h + 16), u32(f, h + 20), u32(f, h + 36)};
}

TEST(StubPack, PackedStubIsTheShippedOneAndDecodesToTheLinkedData)
{
    Bytes linked = read_bytes(QV_SETUP_LINKED), shipped = read_bytes(QV_SETUP_EXE);
    ASSERT_FALSE(linked.empty());
    ASSERT_EQ(shipped.size(), (std::size_t)STUB_SIZE);
    Bytes packed;
    StubPackStats stats;
    std::string why;
    ASSERT_TRUE(pack_stub_data(linked, &packed, &stats, &why)) << why;
    // The build ran the same step; the rest of the stub is its zero fill.
    ASSERT_LE(packed.size(), shipped.size());
    EXPECT_TRUE(std::equal(packed.begin(), packed.end(), shipped.begin()));
    EXPECT_TRUE(std::all_of(shipped.begin() + (long)packed.size(), shipped.end(), [](std::uint8_t b) { return b == 0; }));

    Section text = section(packed, 0), data = section(packed, 1), rsrc = section(packed, 2);
    Section linked_data = section(linked, 1), linked_rsrc = section(linked, 2);
    // The code is as linked, byte for byte.
    EXPECT_TRUE(std::equal(linked.begin() + section(linked, 0).raw_at,
                           linked.begin() + section(linked, 0).raw_at + text.raw_size, packed.begin() + text.raw_at));
    // The data section: no bytes in the file, zero-filled data to the loader, same place.
    EXPECT_EQ(data.raw_size, 0u);
    EXPECT_EQ(data.raw_at, 0u);
    // The mask picks the flags for initialised and uninitialised data; only the second may be
    // left.
    EXPECT_EQ(data.flags & 0xC0u, 0x80u);
    EXPECT_EQ(data.va, linked_data.va);
    EXPECT_EQ(data.vsize, linked_data.vsize);
    EXPECT_EQ(stats.data_size, linked_data.vsize);
    // .rsrc: as linked up to the count, which now gives the stream behind it.
    ASSERT_EQ(rsrc.vsize, linked_rsrc.vsize + stats.stream_size);
    // Stops 4 bytes early, since the count is the one part of the old .rsrc that has to differ.
    EXPECT_TRUE(std::equal(linked.begin() + linked_rsrc.raw_at, linked.begin() + linked_rsrc.raw_at + linked_rsrc.vsize - 4,
                           packed.begin() + rsrc.raw_at));
    std::size_t count_at = rsrc.raw_at + linked_rsrc.vsize - 4;
    ASSERT_EQ(u32(packed, count_at), stats.stream_size);
    Bytes decoded(data.vsize);
    ASSERT_EQ(unpack(&packed[count_at + 4], (unsigned)stats.stream_size, decoded.data(), data.vsize), (int)data.vsize);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), linked.begin() + linked_data.raw_at));
    // The image covers the grown .rsrc.
    std::size_t pe = u32(packed, 0x3C);
    // 24 + 56 leads to the image size in the optional header. An .rsrc at 8192 with 1600 bytes
    // ends at 9792, which gives an image of 12288.
    EXPECT_EQ(u32(packed, pe + 24 + 56), (rsrc.va + rsrc.vsize + 4095) / 4096 * 4096);
    EXPECT_LT(stats.stream_size, stats.data_size / 2) << "the texts and zeros compress";
}

TEST(StubPack, RefusesFilesNotLaidOutForIt)
{
    Bytes linked = read_bytes(QV_SETUP_LINKED);
    ASSERT_FALSE(linked.empty());
    std::size_t pe = u32(linked, 0x3C);
    std::size_t table = pe + 24 + (linked.at(pe + 20) | linked.at(pe + 21) << 8);
    Bytes packed;
    StubPackStats stats;
    std::string why;
    // The unchanged file has to pack first: this makes the input of the first case and shows that
    // the later refusals come from the one change each case makes.
    ASSERT_TRUE(pack_stub_data(linked, &packed, &stats, &why)) << why;
    struct Case {
        const char *what;
        // Builds the input when the loop reaches the case, from a fresh copy, so no change carries
        // over into the next case.
        std::function<Bytes()> make;
        const char *reason;
    };
    // Cutting at table + 8 keeps the PE header but ends inside the first section header. Byte
    // table + 41 is the second letter of .data, which turns the name into .bata. Taking 512 bytes
    // off the end breaks the rule that .rsrc ends exactly where the file does.
    const Case cases[] = {
        {"packed twice", [&] { return packed; }, "packed already"},
        {"no MZ", [&] { Bytes b = linked; b[0] = 'X'; return b; }, "no MZ header"},
        {"no PE", [&] { Bytes b = linked; b[pe] = 'X'; return b; }, "no PE header"},
        {"headers cut", [&] { return Bytes(linked.begin(), linked.begin() + (long)table + 8); }, "past the end"},
        {"second section renamed", [&] { Bytes b = linked; b[table + 40 + 1] = 'b'; return b; }, "section 2 is .bata"},
        {"file cut inside .rsrc", [&] { Bytes b = linked; b.resize(b.size() - 512); return b; }, "not laid out"},
        {"count not 0", [&] {
             Bytes b = linked;
             // The low byte of the count sits 4 bytes before the end of the virtual size, not of
             // the padded section, so the count now reads 1.
             Section r = section(b, 2);
             b[r.raw_at + r.vsize - 4] = 1;
             return b;
         }, "count at the end of .rsrc is not 0"},
    };
    for (const Case &c : cases) {
        // Emptied so that a refusal that sets no reason cannot pass on the text of the case
        // before.
        why.clear();
        EXPECT_FALSE(pack_stub_data(c.make(), &packed, &stats, &why)) << c.what;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

}  // namespace
}  // namespace quorvel
