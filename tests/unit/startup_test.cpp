// Start-up of setup, the parts that make no system call: where the package ends in a
// signed file, its CRC-32 check, the system row and .NET decisions, the install directory
// bound, the header and bitmap readers, the banner position and the bounded formatter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "setup/startup/container.h"
#include "setup/startup/crc32.h"
#include "common/header.h"
#include "common/package.h"
#include "setup/startup/requirements.h"
#include "common/text.h"
#include "tests/support/bytes.h"

namespace {



// ------------------------------------------------------------------------------------------
// System rows

struct VersionCase {
    const char *name;
    // platform is 1 for the 9x family and 2 for NT. product is 1 for a workstation, 2 for a domain
    // controller and 3 for a server; 0 means the system did not say.
    unsigned major, minor, platform, product;
    int flag;
};

// The first rows are what Windows (and Wine's version emulation) report for each system.
const VersionCase k_versions[] = {
    { "Windows 95", 4, 0, 1, 0, SYS_95 },
    { "Windows 95 OSR2 (4.03)", 4, 3, 1, 0, SYS_95 },
    { "Windows 98", 4, 10, 1, 0, SYS_98 },
    { "Windows Me", 4, 90, 1, 0, SYS_ME },
    { "Windows NT 3.51", 3, 51, 2, 1, SYS_NT351 },
    { "Windows NT 4.0 workstation", 4, 0, 2, 1, SYS_NT4 },
    { "Windows NT 4.0 before SP6 (no product type)", 4, 0, 2, 0, SYS_NT4 },
    { "Windows NT 4.0, minor 1", 4, 1, 2, 3, SYS_NT4 },
    { "Windows 2000", 5, 0, 2, 1, SYS_2000 },
    { "Windows 2000 Server", 5, 0, 2, 3, SYS_2000 },
    { "Windows XP", 5, 1, 2, 1, SYS_XP },
    { "Windows Server 2003", 5, 2, 2, 3, SYS_NT52 },
    { "Windows XP x64", 5, 2, 2, 1, SYS_NT52 },
    { "Windows Vista", 6, 0, 2, 1, SYS_DESKTOP6 },
    { "Windows Server 2008", 6, 0, 2, 3, SYS_SERVER6 },
    { "Windows 7", 6, 1, 2, 1, SYS_DESKTOP6 },
    { "Windows Server 2008 R2", 6, 1, 2, 3, SYS_SERVER6 },
    { "Windows 8 without a compatibility manifest", 6, 2, 2, 1, SYS_DESKTOP6 },
    { "domain controller of major 6", 6, 0, 2, 2, SYS_SERVER6 },
    { "major 6, product type 0", 6, 1, 2, 0, SYS_SERVER6 },
    // No row.
    { "major 5, minor 3", 5, 3, 2, 1, -1 },
    { "9x, minor 1", 4, 1, 1, 0, -1 },
    { "9x, minor 11", 4, 11, 1, 0, -1 },
    { "9x, minor 91", 4, 91, 1, 0, -1 },
    { "Win32s on 3.1 (platform 0)", 3, 10, 0, 0, -1 },
    { "3.51 outside NT", 3, 51, 1, 0, -1 },
    { "NT 3.5", 3, 50, 2, 1, -1 },
    { "NT 3.1", 3, 10, 2, 1, -1 },
    { "Windows 10 with a manifest", 10, 0, 2, 1, -1 },
    { "major 7", 7, 0, 2, 1, -1 },
    { "failed query: all zero", 0, 0, 0, 0, -1 },
    { "major 2", 2, 0, 2, 1, -1 },
};

TEST(SystemFlag, EveryRowAndNoRow)
{
    for (const VersionCase &c : k_versions)
        EXPECT_EQ(system_flag_index(c.major, c.minor, c.platform, c.product), c.flag) << c.name;
}

TEST(SystemFlag, NineXMinorsOtherThanTheFourSelectNothing)
{
    for (unsigned minor = 0; minor < 256; minor++) {
        // On 9x each minor is matched exactly, so 4.11 selects nothing, while on NT 4 the minor is
        // ignored: 4.10 is SYS_98 on platform 1 and SYS_NT4 on platform 2.
        int expected = minor == 0 || minor == 3 ? SYS_95 : minor == 10 ? SYS_98 : minor == 90 ? SYS_ME : -1;
        EXPECT_EQ(system_flag_index(4, minor, 1, 0), expected) << "4." << minor;
        EXPECT_EQ(system_flag_index(4, minor, 2, 1), SYS_NT4) << "NT 4." << minor;
    }
}

// ------------------------------------------------------------------------------------------
// .NET

std::vector<unsigned short> wide(const char *s)
{
    // Widens through unsigned char, so a byte above 0x7F would not become a sign-extended unit,
    // and ends the text with a zero unit.
    std::vector<unsigned short> w;
    for (; *s; s++)
        w.push_back((unsigned char)*s);
    w.push_back(0);
    return w;
}

TEST(Dotnet, VersionTextAgainstEachRequirement)
{
    struct Case {
        const char *version;
        const char *passes; // requirements 0..7: 1 = passes
    };
    // One rule fits every row, with M the unit at index 1 and N the unit at index 3. Requirement 2
    // passes for M from '2' or N from '1', 3 for M from '2', 4 for M from '3', and 5 for M from
    // '4' or N from '5'. Requirement 1 passes even for an empty text; 0, 6 and 7 fail throughout.
    const Case cases[] = {
        { "v1.0.3705", "01000000" },
        { "v1.1.4322", "01100000" },
        { "v2.0.50727", "01110000" },
        { "v3.0", "01111000" }, // M is "3": requirement 4 passes, 5 not (N is "0")
        { "v3.5", "01111100" }, // requirement 5 through N
        { "v4.0.30319", "01111100" },
        { "v9.9", "01111100" },
        { "v0.9", "01100100" }, // only the two characters count: N "9" passes 2 and 5
        { "v1.5", "01100100" },
        { "v2", "01110000" }, // no N
        { "v", "01000000" },  // neither M nor N
        { "", "01000000" },
        { "v2.", "01110000" },
        { "x3.5", "01111100" }, // the first character is not looked at
    };
    for (const Case &c : cases) {
        // The vector holds just the text and its NUL, so for "v" or "" a read of index 3 would
        // leave it.
        std::vector<unsigned short> v = wide(c.version);
        for (unsigned req = 0; req < 8; req++)
            EXPECT_EQ(dotnet_passes((unsigned char)req, v.data()), c.passes[req] == '1')
                << c.version << " against requirement " << req;
    }
}

TEST(Dotnet, RequirementsAboveFiveAlwaysFail)
{
    std::vector<unsigned short> v = wide("v9.9.99999");
    for (unsigned req = 6; req < 256; req++)
        EXPECT_FALSE(dotnet_passes((unsigned char)req, v.data())) << req;
}

TEST(Dotnet, ComparesUtf16UnitsNotBytes)
{
    // A unit above 0xFF must not be taken for its low byte ("1" is 0x31).
    const unsigned short v[] = { 'v', 0x0131, '.', 0x0130, 0 };
    // Taken as low bytes the text would be "v1.0", which passes neither requirement; as whole
    // units both are greater than any digit.
    EXPECT_TRUE(dotnet_passes(2, v));
    EXPECT_TRUE(dotnet_passes(5, v));
}

TEST(Dotnet, VersionTextForTheMessage)
{
    // Slot 0 only keeps the index equal to the requirement; the loop starts at 1.
    const char *expected[] = { "newer than 3.5", "1.0", "1.1", "2.0", "3.0", "3.5", "newer than 3.5",
                               "newer than 3.5" };
    for (unsigned req = 1; req < 8; req++)
        EXPECT_STREQ(dotnet_version_text((unsigned char)req), expected[req]) << req;
    EXPECT_STREQ(dotnet_version_text(255), "newer than 3.5");
}

// ------------------------------------------------------------------------------------------
// Install directory

TEST(InstallDir, FolderBackslashRest)
{
    struct Case {
        const char *folder;
        bool with_folder;
        const char *rest;
        const char *expected;
    };
    // The join adds its backslash whatever the folder ends in, which is why a folder with a
    // trailing one gives two, and an empty rest leaves the path ending in one.
    const Case cases[] = {
        { "C:\\Program Files", true, "Tools\\Demo", "C:\\Program Files\\Tools\\Demo" },
        { "C:\\WINDOWS", true, "Demo", "C:\\WINDOWS\\Demo" },
        { "", true, "Demo", "\\Demo" }, // a folder that could not be found
        { "C:\\users\\root\\Documents\\", true, "Demo", "C:\\users\\root\\Documents\\\\Demo" },
        { "C:\\WINDOWS", true, "", "C:\\WINDOWS\\" },
        { "", false, "C:\\Demo", "C:\\Demo" },
        { "", false, "", "" },
    };
    for (const Case &c : cases) {
        // dir goes in holding the folder and comes out holding the joined path. Without
        // with_folder the rest is copied alone, with no backslash in front.
        char dir[PATH_BUFFER] = {};
        strcpy(dir, c.folder);
        EXPECT_TRUE(install_dir_join(dir, c.with_folder, c.rest)) << c.expected;
        EXPECT_STREQ(dir, c.expected);
    }
}

TEST(InstallDir, TheLongestThatFitsAndOneMore)
{
    // With its NUL the directory takes at most PATH_BUFFER bytes.
    struct Case {
        unsigned folder, rest;
        bool fits;
    };
    // The total is folder + 1 + rest, and PATH_BUFFER is 260, so 259 characters and the NUL are
    // the most that fit.
    const Case cases[] = {
        { 100, 158, true },  // 100 + 1 + 158 = 259
        { 100, 159, false }, // 260
        { 258, 0, true },    // the backslash is the 259th character
        { 259, 0, false },
        { 0, 258, true },
        { 0, 259, false },
        { 0, 1000, false },
    };
    for (const Case &c : cases) {
        // A guard behind the buffer catches a write past it.
        char buffer[PATH_BUFFER + 8];
        // The folder is written over a buffer full of 'G', so the bytes behind its NUL are not
        // zero and the result must bring its own terminator.
        memset(buffer, 'G', sizeof buffer);
        memset(buffer, 'f', c.folder);
        buffer[c.folder] = 0;
        std::string rest(c.rest, 'r');
        EXPECT_EQ(install_dir_join(buffer, true, rest.c_str()), c.fits) << c.folder << " + " << c.rest;
        if (c.fits) {
            EXPECT_EQ(strlen(buffer), c.folder + 1 + c.rest);
            EXPECT_EQ(std::string(buffer), std::string(c.folder, 'f') + "\\" + rest);
        } else {
            EXPECT_STREQ(buffer, "") << "a directory that does not fit is refused";
        }
        EXPECT_EQ(std::string(buffer + PATH_BUFFER, 8), std::string(8, 'G'));
    }
    // With no folder to join, the buffer holds no NUL on entry, so its old contents must not be
    // measured. 259 characters fit with the NUL; 260 are refused and leave an empty string.
    for (unsigned n : { 259u, 260u }) {
        char buffer[PATH_BUFFER + 8];
        memset(buffer, 'G', sizeof buffer);
        std::string rest(n, 'r');
        EXPECT_EQ(install_dir_join(buffer, false, rest.c_str()), n < PATH_BUFFER) << n;
        EXPECT_EQ(strlen(buffer), n < PATH_BUFFER ? n : 0u);
        EXPECT_EQ(std::string(buffer + PATH_BUFFER, 8), std::string(8, 'G'));
    }
}

TEST(InstallDir, AFolderWithoutItsNulIsRefusedWithinTheBuffer)
{
    // A registry value of exactly 260 bytes comes back without a terminating NUL.
    char buffer[PATH_BUFFER + 8];
    memset(buffer, 'G', sizeof buffer);
    // Neither the folder nor the guard contains a NUL, so a search for one has to stop at
    // PATH_BUFFER or it would run past the array.
    memset(buffer, 'f', PATH_BUFFER);
    EXPECT_FALSE(install_dir_join(buffer, true, "Demo"));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(std::string(buffer + PATH_BUFFER, 8), std::string(8, 'G'));
}

// ------------------------------------------------------------------------------------------
// Package container

TEST(PackageEnd, SignedFilesEndAtTheirCertificateTable)
{
    struct Case {
        int file_size;
        unsigned certificate;
        int end;
    };
    // The offset counts as a certificate table only if it is non-zero and below the file size.
    // 0xFFFFFFF8 has to be compared as unsigned, as it would be -8 as an int; a size of -1 has to
    // be caught first, as it would be huge as unsigned.
    const Case cases[] = {
        { 40000, 0, 40000 },          // unsigned
        { 40000, 36000, 36000 },      // signed: the table follows the package
        { 40000, 40000, 40000 },      // a table of no bytes at the very end: no table
        { 40000, 50000, 40000 },      // outside the file: no table
        { 40000, 0xFFFFFFF8u, 40000 },
        { -1, 36000, -1 },            // the file could not be read
        { 0, 8, 0 },
        { STUB_SIZE, STUB_SIZE - 8, STUB_SIZE - 8 }, // signed without a package
    };
    for (const Case &c : cases)
        EXPECT_EQ(package_end(c.file_size, c.certificate), c.end) << c.file_size << ", " << c.certificate;
}

// Builds what package_verify expects: a 4-byte CRC-32 in front, computed over just the bytes
// behind it.
Bytes make_package(const Bytes &rest)
{
    Bytes p;
    put_u32(p, package_crc32(rest.data(), (unsigned)rest.size()));
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

TEST(PackageVerify, StoredCrcAgainstTheBytesBehindIt)
{
    Bytes rest = { 6, 0, 0, 0, 'A', 0xC0, 0x00, 0x12, 0x34 };
    Bytes p = make_package(rest);
    EXPECT_TRUE(package_verify(p.data(), (unsigned)p.size(), false));
    // Flips each of the 13 * 8 = 104 bits in turn, in the stored field as well as in the data.
    // CRC-32 detects every single-bit error, so each copy must fail.
    for (size_t bit = 0; bit < p.size() * 8; bit++) {
        Bytes q = p;
        q[bit / 8] ^= (std::uint8_t)(1u << (bit % 8));
        EXPECT_FALSE(package_verify(q.data(), (unsigned)q.size(), false)) << "bit " << bit;
    }
    // One byte more or less than was covered.
    EXPECT_FALSE(package_verify(p.data(), (unsigned)p.size() - 1, false));
    Bytes longer = p;
    longer.push_back(0);
    EXPECT_FALSE(package_verify(longer.data(), (unsigned)longer.size(), false));
}

// A signer pads the file to 8 bytes before its certificate table: in a signed file up to 7
// zero bytes behind the package are not part of it; in an unsigned one every byte counts.
TEST(PackageVerify, SignersPaddingBehindThePackage)
{
    // The package's own last byte is zero, so a reader cannot simply drop all trailing zeros: with
    // no padding that zero has to stay covered by the CRC-32.
    Bytes p = make_package({ 6, 0, 0, 0, 'A', 0xC0, 0x00 });
    // Reaching a multiple of 8 takes at most 7 bytes, so 8 zeros cannot be padding and must fail
    // even in a signed file.
    for (unsigned pad = 0; pad <= 8; pad++) {
        Bytes q = p;
        q.resize(p.size() + pad, 0);
        EXPECT_EQ(package_verify(q.data(), (unsigned)q.size(), true), pad <= 7) << pad << " zero bytes";
        EXPECT_EQ(package_verify(q.data(), (unsigned)q.size(), false), pad == 0) << pad << " zero bytes";
    }
    Bytes nonzero = p;
    nonzero.push_back(0);
    nonzero.push_back(1); // not padding: part of what the CRC-32 covers
    EXPECT_FALSE(package_verify(nonzero.data(), (unsigned)nonzero.size(), true));
}

TEST(PackageVerify, TooShortForTheField)
{
    // CRC-32 of nothing is 0.
    const std::uint8_t zero[4] = { 0, 0, 0, 0 };
    EXPECT_TRUE(package_verify(zero, 4, false));
    for (unsigned n = 0; n < 4; n++) {
        std::vector<std::uint8_t> heap(zero, zero + n); // exact size: ASan sees any read past it
        EXPECT_FALSE(package_verify(heap.data(), n, true)) << n;
    }
}

// ------------------------------------------------------------------------------------------
// Bitmaps

struct BmpShape {
    unsigned width = 4, height = 3;
    // height is the number of rows make_bmp writes; stored_height is what the header says,
    // negative for rows stored top to bottom. Nothing ties them together, so a shape that changes
    // one has to set the other.
    int stored_height = 3;
    unsigned bpp = 24;
    // 0 means a full colour table at 8 bits per pixel or fewer, and none above that.
    unsigned colours = 0; // biClrUsed
    bool core = false;
};

Bytes make_bmp(const BmpShape &s)
{
    unsigned info = s.core ? 12 : 40;
    unsigned table_entries = s.colours ? s.colours : (s.bpp <= 8 ? 1u << s.bpp : 0);
    unsigned table = table_entries * (s.core ? 3 : 4);
    // Rows are padded to whole 4-byte units: 33 pixels at 1 bit take 8 bytes, 10 pixels at 8 bits
    // take 12.
    unsigned stride = ((s.width * s.bpp + 31) / 32) * 4;
    unsigned offset = 14 + info + table;
    Bytes b;
    b.push_back('B'), b.push_back('M');
    put_u32(b, offset + stride * s.height);
    put_u32(b, 0);
    put_u32(b, offset);
    put_u32(b, info);
    if (s.core) {
        put_u16(b, s.width), put_u16(b, (unsigned)s.stored_height), put_u16(b, 1), put_u16(b, s.bpp);
    } else {
        put_u32(b, s.width), put_u32(b, (unsigned)s.stored_height), put_u16(b, 1), put_u16(b, s.bpp);
        // Here compression lands at file offset 30, the image size at 34 and the colour count at
        // 46. Later tests patch these offsets, so the order of the puts must not change.
        put_u32(b, 0), put_u32(b, stride * s.height), put_u32(b, 2835), put_u32(b, 2835);
        put_u32(b, s.colours), put_u32(b, 0);
    }
    b.resize(offset + stride * s.height, 0x5A);
    return b;
}

TEST(Bitmap, CoreBottomUpAndTopDown)
{
    struct Case {
        const char *name;
        BmpShape shape;
        unsigned width, height;
    };
    BmpShape core;
    core.core = true, core.width = 300, core.height = 60, core.stored_height = 60, core.bpp = 8;
    BmpShape bottom_up;
    bottom_up.width = 200, bottom_up.height = 60, bottom_up.stored_height = 60;
    // The same picture with a negative stored height; the view must still give 60.
    BmpShape top_down = bottom_up;
    top_down.stored_height = -60;
    BmpShape mono;
    mono.width = 33, mono.height = 2, mono.stored_height = 2, mono.bpp = 1;
    BmpShape few_colours;
    few_colours.bpp = 8, few_colours.colours = 16;
    const Case cases[] = {
        { "12-byte core header", core, 300, 60 },
        { "bottom-up", bottom_up, 200, 60 },
        { "top-down", top_down, 200, 60 },
        { "1 bit per pixel", mono, 33, 2 },
        { "8 bits with 16 colours", few_colours, 4, 3 },
    };
    for (const Case &c : cases) {
        Bytes bmp = make_bmp(c.shape);
        BitmapView v = {};
        ASSERT_TRUE(bitmap_read(bmp.data(), (unsigned)bmp.size(), &v)) << c.name;
        EXPECT_EQ(v.width, c.width) << c.name;
        EXPECT_EQ(v.height, c.height) << c.name;
        EXPECT_EQ(v.info, bmp.data() + 14) << c.name;
        EXPECT_EQ(v.bits, bmp.data() + package_read_u32(bmp.data() + 10)) << c.name;
    }
}

TEST(Bitmap, TheFileMustLieWhollyInsideItsBlock)
{
    // Rows take 12 bytes and the pixels 60; with 14 + 40 + 1024 bytes in front of them the file is
    // 1138 bytes.
    BmpShape shape;
    shape.width = 10, shape.height = 5, shape.stored_height = -5, shape.bpp = 8;
    Bytes good = make_bmp(shape);
    BitmapView v;
    ASSERT_TRUE(bitmap_read(good.data(), (unsigned)good.size(), &v));

    // Every shorter block cuts something off: pixels, colour table or headers.
    for (size_t n = 0; n < good.size(); n++) {
        Bytes cut(good.begin(), good.begin() + (long)n);
        EXPECT_FALSE(bitmap_read(cut.data(), (unsigned)n, &v)) << n << " of " << good.size() << " bytes";
    }

    struct Damage {
        const char *name;
        size_t at;
        unsigned value;
    };
    // Each row replaces one 4-byte field. Several values only fail if the sums cannot wrap in 32
    // bits: 0xFFFFFFF0 + 60 would become 44, and 0x40000000 pixels of 8 bits would come to 0 bits.
    // A stored height of -6 needs 72 bytes where 60 exist.
    const Damage damages[] = {
        { "pixel offset past the end", 10, (unsigned)good.size() + 1 },
        { "pixel offset inside the headers", 10, 20 },
        { "pixel offset far out", 10, 0xFFFFFFF0u },
        { "info header larger than the block", 14, (unsigned)good.size() },
        { "info header of 13 bytes", 14, 13 },
        { "info header of 0 bytes", 14, 0 },
        { "more rows than the data holds", 22, (unsigned)-6 },
        { "wider than the data holds", 18, 13 }, // rows of 16 bytes instead of 12
        { "huge width", 18, 0x40000000u },
        { "colour table past the end", 46, 0x01000000u },
    };
    for (const Damage &d : damages) {
        Bytes bad = good;
        bad[d.at] = (std::uint8_t)d.value, bad[d.at + 1] = (std::uint8_t)(d.value >> 8);
        bad[d.at + 2] = (std::uint8_t)(d.value >> 16), bad[d.at + 3] = (std::uint8_t)(d.value >> 24);
        EXPECT_FALSE(bitmap_read(bad.data(), (unsigned)bad.size(), &v)) << d.name;
    }
    Bytes no_bits = good;
    // The high byte of this field is already 0, so clearing the low one makes the depth 0, with
    // which every row would need no bytes at all.
    no_bits[28] = 0; // 0 bits per pixel
    EXPECT_FALSE(bitmap_read(no_bits.data(), (unsigned)no_bits.size(), &v));
}

// Run-length coded pixels: their length is only in the stored image size.
// Only the compressions whose data the drawing reads row by row or up to a stored size
// that was checked: JPEG and PNG data (4, 5) would go to the driver, which reads its stored
// size wherever that ends.
TEST(Bitmap, OnlyCompressionsThatSetupDrawsAreRead)
{
    BmpShape shape;
    Bytes plain = make_bmp(shape);
    // Compression 1 is run-length coded and depends on the stored size; the next test covers it.
    for (unsigned compression : { 0u, 3u, 4u, 5u, 6u, 0xFFFFFFFFu }) {
        Bytes b = plain;
        for (int i = 0; i < 4; i++)
            b[30 + i] = (std::uint8_t)(compression >> (8 * i));
        BitmapView v = {};
        EXPECT_EQ(bitmap_read(b.data(), (unsigned)b.size(), &v), compression <= 3) << compression;
    }
}

TEST(Bitmap, RunLengthDataMustBeSizedAndInsideTheBlock)
{
    BmpShape shape;
    shape.width = 4, shape.height = 3, shape.stored_height = 3, shape.bpp = 8;
    Bytes plain = make_bmp(shape);
    unsigned offset = package_read_u32(plain.data() + 10);
    // each row: a run of four pixels of colour 1, end of line; then end of bitmap
    const Bytes rle = { 4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 0, 0, 1 };
    // Keeps the headers and colour table of the plain file and puts the run-length data in place
    // of its pixels, then patches width, height, compression and image size. The file-size field
    // at offset 2 keeps the plain file's value, so the accepted cases also show that it need not
    // match the block.
    auto make = [&](unsigned stored_size, unsigned width, int stored_height) {
        Bytes b(plain.begin(), plain.begin() + offset);
        b.insert(b.end(), rle.begin(), rle.end());
        auto put = [&](size_t at, unsigned v) {
            for (int i = 0; i < 4; i++)
                b[at + i] = (std::uint8_t)(v >> (8 * i));
        };
        put(18, width), put(22, (unsigned)stored_height), put(30, 1 /* BI_RLE8 */), put(34, stored_size);
        return b;
    };
    struct Case {
        const char *name;
        unsigned stored_size, width;
        int stored_height;
        bool ok;
    };
    const unsigned n = (unsigned)rle.size();
    // The data is 14 bytes, so a stored size of 15 reaches past the block and 12 stays inside it.
    // The two extreme dimensions have the top bit set; 0x80000000 as an int is also the one height
    // whose sign cannot be reversed.
    const Case cases[] = {
        { "sized exactly", n, 4, 3, true },
        { "sized shorter than the block", n - 2, 4, 3, true },
        { "no stored size", 0, 4, 3, false },
        { "stored size past the block", n + 1, 4, 3, false },
        { "width beyond any row length", n, 0x80000000u, 3, false },
        { "height beyond any row count", n, 4, (int)0x80000000u, false },
    };
    for (const Case &c : cases) {
        Bytes bmp = make(c.stored_size, c.width, c.stored_height);
        BitmapView v = {};
        EXPECT_EQ(bitmap_read(bmp.data(), (unsigned)bmp.size(), &v), c.ok) << c.name;
        if (c.ok)
            EXPECT_EQ(v.bits, bmp.data() + offset) << c.name;
    }
}

TEST(Banner, OffsetForEachAlignment)
{
    struct Case {
        unsigned char alignment;
        unsigned width;
        int x;
    };
    // The offsets are for a width of 492: alignment 1 gives 246 - width / 2 in whole numbers,
    // alignment 2 gives 492 - width. A wider banner gives a negative offset, so the unsigned width
    // must not make the result unsigned.
    const Case cases[] = {
        { 0, 301, 0 },    { 1, 301, 96 },   { 2, 301, 191 }, // 246 - 150, 492 - 301
        { 1, 300, 96 },   { 1, 0, 246 },    { 2, 0, 492 },   { 2, 492, 0 },
        { 1, 492, 0 },    { 2, 600, -108 }, { 1, 600, -54 }, { 0, 600, 0 },
        { 3, 301, 0 },    { 255, 301, 0 },  // other values: the left edge
    };
    for (const Case &c : cases)
        EXPECT_EQ(banner_x_offset(c.alignment, c.width), c.x) << (int)c.alignment << ", " << c.width;
}

// ------------------------------------------------------------------------------------------
// Header

struct Header {
    Bytes splash, banner;
    std::uint8_t all = 1;
    std::uint8_t flags[SYS_FLAG_COUNT] = {};
    std::uint8_t dotnet = 0, admin = 0;
    // The literal is split after \x01 because D and e are hex digits and would otherwise join the
    // escape.
    std::string title = "Demo Setup", product = "Demo", welcome = "Hello", licence = "", folder = "\x01" "Demo";
    Bytes script = { 'a', 0, 1, 0, 0, 0, 'x', 0, 0, 'O', 'K', 0, 0 };

    Bytes image() const
    {
        Bytes b;
        // A block is its length, then one setting byte and the bitmap. An empty block is the
        // length alone, without a setting byte.
        for (const Bytes *block : { &splash, &banner }) {
            put_u32(b, (unsigned)block->size());
            if (!block->empty()) {
                b.push_back(2);
                b.insert(b.end(), block->begin(), block->end());
            }
        }
        b.push_back(all);
        b.insert(b.end(), flags, flags + SYS_FLAG_COUNT);
        b.push_back(dotnet), b.push_back(admin);
        // header_locate has to find the strings in this same order, and the script begins right
        // behind the last one.
        for (const std::string *s : { &title, &product, &welcome, &licence, &folder })
            put_string(b, *s);
        b.insert(b.end(), script.begin(), script.end());
        return b;
    }
};

TEST(Header, FieldsInPlace)
{
    Header h;
    BmpShape shape;
    h.splash = make_bmp(shape);
    h.all = 0, h.flags[SYS_XP] = 1, h.dotnet = 3, h.admin = 7, h.licence = "Terms";
    Bytes image = h.image();
    HeaderView v = {};
    ASSERT_TRUE(header_locate(image.data(), (unsigned)image.size(), &v));
    EXPECT_EQ(v.splash.length, h.splash.size());
    EXPECT_EQ(v.splash.setting, 2);
    EXPECT_EQ(v.splash.bmp, image.data() + 5);
    EXPECT_EQ(v.banner.length, 0u);
    EXPECT_EQ(v.all_systems, 0);
    // The splash is 54 + 36 = 90 bytes, so the flags start at 5 + 90 + 4 + 1 = 100: the 4 is the
    // banner's zero length and the 1 the byte for all systems.
    EXPECT_EQ(v.system_flags, image.data() + 5 + h.splash.size() + 4 + 1);
    EXPECT_EQ(v.system_flags[SYS_XP], 1);
    EXPECT_EQ(v.dotnet, 3);
    EXPECT_EQ(v.admin, 7);
    EXPECT_STREQ(v.window_title, "Demo Setup");
    EXPECT_STREQ(v.product_name, "Demo");
    EXPECT_STREQ(v.welcome_text, "Hello");
    EXPECT_STREQ(v.licence_text, "Terms");
    EXPECT_STREQ(v.folder_spec, "\x01" "Demo");
    EXPECT_EQ(v.script, image.data() + image.size() - h.script.size());
}

TEST(Header, AnImageThatEndsInsideTheHeaderIsRefused)
{
    Header h;
    BmpShape shape;
    h.banner = make_bmp(shape);
    // With no script the header ends exactly where the image does, so each shorter copy cuts into
    // the header itself.
    h.script.clear();
    Bytes full = h.image();
    HeaderView v;
    ASSERT_TRUE(header_locate(full.data(), (unsigned)full.size(), &v));
    for (size_t n = 0; n < full.size(); n++) {
        Bytes cut(full.begin(), full.begin() + (long)n); // exact size: ASan sees any read past it
        EXPECT_FALSE(header_locate(cut.data(), (unsigned)n, &v)) << n << " of " << full.size() << " bytes";
    }
}

TEST(Header, ABlockLengthBeyondTheImage)
{
    Header h;
    Bytes image = h.image();
    // A length of 0xFFFFFFFF plus the 5 bytes in front of the bitmap wraps to 4 in 32 bits, so the
    // length has to be checked against the bytes that remain.
    image[0] = 0xFF, image[1] = 0xFF, image[2] = 0xFF, image[3] = 0xFF;
    HeaderView v;
    EXPECT_FALSE(header_locate(image.data(), (unsigned)image.size(), &v));
}

// ------------------------------------------------------------------------------------------
// Bounded formatting of the messages

TEST(TextFormat, CutsAtTheCapacityNeverPastIt)
{
    struct Case {
        const char *format, *arg;
        // The capacity includes the NUL: 10 leaves room for the 9 characters of "install D".
        unsigned capacity;
        const char *expected;
        bool whole;
    };
    // The result is true only when nothing was cut, and a lone % at the end is copied as it
    // stands.
    const Case cases[] = {
        { "install %s.", "Demo", 64, "install Demo.", true },
        { "install %s.", "Demo", 14, "install Demo.", true }, // exactly with its NUL
        { "install %s.", "Demo", 13, "install Demo", false },
        { "install %s.", "Demo", 10, "install D", false },
        { "install %s.", "Demo", 8, "install", false },
        { "install %s.", "Demo", 1, "", false },
        { "no directive", "x", 64, "no directive", true },
        { "%s", "", 4, "", true },
        { "%s and %", "a", 16, "a and %", true },
    };
    for (const Case &c : cases) {
        std::vector<char> buffer(c.capacity + 4, 'G');
        EXPECT_EQ(text_format(buffer.data(), c.capacity, c.format, c.arg), c.whole) << c.expected;
        EXPECT_STREQ(buffer.data(), c.expected);
        EXPECT_EQ(std::string(buffer.data() + c.capacity, 4), "GGGG") << c.expected;
    }
}

TEST(TextFormat, ALongProductNameInTheAdministratorMessage)
{
    const char *format =
        "You must be a user with administrative rights to install %s.\r\nPlease log in as an Administrator.";
    std::string name(PRODUCT_NAME_MAX, 'n');
    char buffer[PATH_BUFFER];
    EXPECT_TRUE(text_format(buffer, PATH_BUFFER, format, name.c_str())) << "the longest name the tool packages fits";
    std::string longer(400, 'n');
    // 400 characters alone exceed the buffer; the cut text then fills it with 259 characters and
    // the NUL.
    EXPECT_FALSE(text_format(buffer, PATH_BUFFER, format, longer.c_str()));
    EXPECT_EQ(strlen(buffer), PATH_BUFFER - 1u);
}

} // namespace
