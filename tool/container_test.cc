// setup.exe as a file: the package behind the stub, its CRC-32 and the certificate table
// that signing appends.
#include "tool/container.h"

#include <gtest/gtest.h>

#include <random>

#include "lz.h"
#include "setup/startup/crc32.h"
#include "common/package.h"
#include "tool/test_support.h"

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The smallest valid image: no bitmaps, every system, one file "a" of 1 byte, no
// shortcuts, no registry, finish "OK", no restart.
Bytes tiny_image()
{
    Bytes b(8, 0);
    b.push_back(1);
    b.insert(b.end(), 12, 0);
    // Each string is stored with its terminating zero. The literal "\x41" stands apart from
    // "C:\\P" because a hex escape takes in all the hex digits that follow, and would swallow the
    // C.
    for (const char *s : {"T", "P", "", "", "\x41" "C:\\P", "a"}) {
        b.insert(b.end(), s, s + std::char_traits<char>::length(s));
        b.push_back(0);
    }
    // The file's size 1 in little-endian order and its one byte x come first; the text OK with its
    // terminator and the restart flag 0 come last.
    Bytes rest = {1, 0, 0, 0, 'x', 0, 0, 'O', 'K', 0, 0};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// The default stub will do for unsigned files. Tests that call sign pass pe_stub(), which has the
// header fields that sign and locate_package rely on.
Bytes setup_of(const Bytes &image, Bytes stub = test::fake_stub())
{
    return make_setup(stub, (std::uint32_t)image.size(), lz::compress(image.data(), image.size()));
}

TEST(Container, LayoutBehindTheStub)
{
    Bytes image = tiny_image();
    Bytes stream = lz::compress(image.data(), image.size());
    Bytes setup = make_setup(test::fake_stub(), (std::uint32_t)image.size(), stream);
    ASSERT_GE(setup.size(), STUB_SIZE + 8 + stream.size());
    EXPECT_EQ(setup.size() % 8, 0u);
    // The padding has to be the shortest that reaches a multiple of 8, so 8 or more extra bytes
    // are an error.
    EXPECT_LT(setup.size() - (STUB_SIZE + 8 + stream.size()), 8u);
    EXPECT_EQ(Bytes(setup.begin(), setup.begin() + STUB_SIZE), test::fake_stub());
    const std::uint8_t *pkg = setup.data() + STUB_SIZE;
    EXPECT_EQ(package_read_u32(pkg + 4), image.size());
    EXPECT_EQ(Bytes(pkg + 8, pkg + 8 + stream.size()), stream);
    for (std::size_t i = STUB_SIZE + 8 + stream.size(); i < setup.size(); i++)
        EXPECT_EQ(setup[i], 0) << i;
    // The sum starts behind its own 4 bytes and includes the padding, so a change to a padding
    // byte is noticed as well.
    EXPECT_EQ(package_read_u32(pkg), package_crc32(pkg + 4, (unsigned)(setup.size() - STUB_SIZE - 4)));

    Decoded d;
    std::string why;
    ASSERT_TRUE(decode_package(setup, &d, &why)) << why;
    EXPECT_EQ(d.image, image);
    EXPECT_TRUE(check_image(d.image, &why)) << why;
    EXPECT_FALSE(d.span.signed_file);
}

TEST(Container, EveryFlippedBitIsFound)
{
    Bytes setup = setup_of(tiny_image());
    // Starts behind the stub, which the CRC-32 does not cover. A CRC-32 detects each single-bit
    // error, so no flip can pass by chance.
    for (std::size_t at = STUB_SIZE; at < setup.size(); at++)
        for (int bit = 0; bit < 8; bit++) {
            Bytes bad = setup;
            bad[at] ^= (std::uint8_t)(1 << bit);
            Decoded d;
            std::string why;
            ASSERT_FALSE(decode_package(bad, &d, &why)) << at << "." << bit;
            // The reason matters too: a flip in the unpacked size must be reported as a CRC-32
            // mismatch, which shows that the sum is checked before the size is used.
            EXPECT_EQ(why.rfind("CRC-32 mismatch (", 0), 0u) << why;
        }
}

TEST(Container, EveryTruncationIsRefusedCleanly)
{
    Bytes setup = setup_of(tiny_image());
    // Cuts that leave fewer than 9 bytes behind the stub fail on the length; the longer ones fail
    // on the CRC-32, since an unsigned package runs to the end of the file.
    for (std::size_t n = 0; n < setup.size(); n++) {
        Bytes cut(setup.begin(), setup.begin() + (long)n);
        Decoded d;
        std::string why;
        EXPECT_FALSE(decode_package(cut, &d, &why)) << n;
        EXPECT_FALSE(why.empty());
    }
    Decoded d;
    std::string why;
    // These 100 zero bytes have no MZ header either, but the length is checked first and gives the
    // reason.
    ASSERT_FALSE(decode_package(Bytes(100, 0), &d, &why));
    EXPECT_EQ(why, "it is 100 bytes long, too short to hold a package behind the " + std::to_string(STUB_SIZE) +
                       "-byte setup program");
}

// A stub with a PE header whose Security directory names a table behind the package.
Bytes pe_stub()
{
    Bytes stub = test::fake_stub();
    // The optional header follows the 4-byte signature and the 20-byte COFF header, hence 24.
    const std::size_t pe = 0x80, opt = pe + 24;
    stub[0x3C] = (std::uint8_t)pe;
    stub[pe] = 'P';
    stub[pe + 1] = 'E';
    stub[opt] = 0x0B;
    stub[opt + 1] = 0x01;  // PE32
    // Any count above 4 makes locate_package look at the Security entry.
    stub[opt + 92] = 16;   // data directories
    return stub;
}

// Appends a table of the given size and enters it in the Security directory. The setup must be
// built on pe_stub(). The package's CRC-32 still holds, because the entry lies in the stub and the
// table behind the package.
void sign(Bytes *setup, std::size_t table)
{
    // PE header at 0x80, 24 bytes to the optional header, 96 to the PE32 directories, and four
    // entries of 8 bytes before Security: 128 + 24 + 96 + 32 = 280.
    const std::size_t security = 0x80 + 24 + 96 + 8 * 4;
    // Taken before the table is appended, so the old end of the file is the table's offset.
    std::uint32_t at = (std::uint32_t)setup->size();
    for (int i = 0; i < 4; i++) {
        (*setup)[security + i] = (std::uint8_t)(at >> (8 * i));
        (*setup)[security + 4 + i] = (std::uint8_t)(table >> (8 * i));
    }
    // A pattern that starts 7, 38, 69, so the table cannot be mistaken for zero padding.
    for (std::size_t i = 0; i < table; i++)
        setup->push_back((std::uint8_t)(i * 31 + 7));
}

TEST(Container, ThePackageEndsWhereTheCertificateTableStarts)
{
    Bytes image = tiny_image();
    Bytes setup = setup_of(image, pe_stub());
    // Measured before signing, so the span found later must exclude exactly the table.
    std::size_t package = setup.size() - STUB_SIZE;
    sign(&setup, 1000);
    Decoded d;
    std::string why;
    ASSERT_TRUE(decode_package(setup, &d, &why)) << why;
    EXPECT_TRUE(d.span.signed_file);
    EXPECT_EQ(d.span.size, package);
    EXPECT_EQ(d.span.certificate_size, 1000u);
    EXPECT_EQ(d.image, image);
}

// stub + package as another builder may write it: no zero bytes behind the stream.
Bytes unpadded_setup_of(const Bytes &image, Bytes stub)
{
    Bytes setup = std::move(stub);
    Bytes stream = lz::compress(image.data(), image.size());
    std::size_t pkg = setup.size();
    setup.resize(pkg + PACKAGE_STREAM_OFFSET);
    setup.insert(setup.end(), stream.begin(), stream.end());
    std::uint32_t unpacked = (std::uint32_t)image.size();
    for (int i = 0; i < 4; i++)
        setup[pkg + PACKAGE_UNPACKED_OFFSET + i] = (std::uint8_t)(unpacked >> (8 * i));
    // Computed once the size and the stream are in place, since it covers both.
    std::uint32_t crc = package_crc32(&setup[pkg + PACKAGE_UNPACKED_OFFSET],
                                      (unsigned)(setup.size() - pkg - PACKAGE_UNPACKED_OFFSET));
    for (int i = 0; i < 4; i++)
        setup[pkg + PACKAGE_CRC_OFFSET + i] = (std::uint8_t)(crc >> (8 * i));
    return setup;
}

TEST(Container, ASignersPaddingIsNotPartOfThePackage)
{
    Bytes image = tiny_image();
    const Bytes plain = unpadded_setup_of(image, pe_stub());
    const std::size_t package = plain.size() - STUB_SIZE;
    // A signer that aligns its table to 8 bytes adds at most 7 zeros, so 7 is the last count
    // accepted and 8 the first refused.
    struct Case {
        std::size_t zeros;
        bool last_byte_set;  // the byte right before the table is 1, not 0
        bool signed_file;
        bool ok;
    } cases[] = {
        {0, false, true, true},  {1, false, true, true},  {3, false, true, true},  {7, false, true, true},
        {8, false, true, false},   // more than a signer adds
        {3, true, true, false},    // not padding
        {1, false, false, false},  // unsigned: every byte is the package's
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.zeros) + (c.last_byte_set ? " set" : "") + (c.signed_file ? " signed" : ""));
        Bytes setup = plain;
        // Added after the CRC-32 was computed, so the sum holds only if the reader leaves these
        // bytes out.
        setup.insert(setup.end(), c.zeros, 0);
        if (c.last_byte_set)
            setup.back() = 1;
        // Without a table the same zero byte counts as part of the package, and the sum fails.
        if (c.signed_file)
            sign(&setup, 64);
        Decoded d;
        std::string why;
        ASSERT_EQ(decode_package(setup, &d, &why), c.ok) << why;
        if (c.ok) {
            // The span must shrink back to the package itself: with 3 zeros it ends 3 bytes before
            // the table.
            EXPECT_EQ(d.span.size, package);
            EXPECT_EQ(d.image, image);
            EXPECT_EQ(d.computed_crc, d.stored_crc);
        } else {
            EXPECT_EQ(why.rfind("CRC-32 mismatch (", 0), 0u) << why;
        }
    }
}

TEST(Container, APackageThatEndsBeforeItsStreamIsRefused)
{
    // The CRC-32 holds over the unpacked size alone, with the one stream byte taken for a
    // signer's padding.
    Bytes setup = pe_stub();
    Bytes size = {1, 0, 0, 0};
    std::uint32_t crc = package_crc32(size.data(), 4);
    for (int i = 0; i < 4; i++)
        setup.push_back((std::uint8_t)(crc >> (8 * i)));
    setup.insert(setup.end(), size.begin(), size.end());
    // Brings the package to 9 bytes, the least that locate_package accepts. The sum then matches
    // at 8 with this byte as padding, so the refusal has to come from the second length check in
    // decode_package.
    setup.push_back(0);
    sign(&setup, 64);
    Decoded d;
    std::string why;
    EXPECT_FALSE(decode_package(setup, &d, &why));
    EXPECT_EQ(why, "the CRC-32 holds for the first 8 bytes of the package only, which leave no room for the "
                   "compressed stream: the package is damaged");
}

TEST(Container, ACertificateTableOutsideTheFileIsRefused)
{
    Bytes setup = setup_of(tiny_image(), pe_stub());
    sign(&setup, 64);
    // The entry still says 64 bytes, but only 63 are left behind its offset.
    setup.resize(setup.size() - 1);  // the table now runs past the end
    Decoded d;
    std::string why;
    EXPECT_FALSE(decode_package(setup, &d, &why));
    EXPECT_NE(why.find("certificate table"), std::string::npos) << why;
}

TEST(Container, DamagedImagesAreNamed)
{
    Bytes image = tiny_image();
    std::string why;
    ASSERT_TRUE(check_image(image, &why)) << why;
    // The part before the first string is 8 + 1 + 12 = 21 bytes long, so this cut ends before any
    // of the strings.
    Bytes cut(image.begin(), image.begin() + 20);
    EXPECT_FALSE(check_image(cut, &why));
    EXPECT_EQ(why, "the package header ends before its last field (default folder)");
    Bytes tail = image;
    tail.push_back(0);
    EXPECT_FALSE(check_image(tail, &why));
    EXPECT_EQ(why, "1 bytes follow the restart flag at the end of the image");
    // The 13 bytes removed are the path "a" with its terminator, 2 bytes, and the 11 bytes of
    // rest.
    Bytes no_file(image.begin(), image.end() - 13);  // the header alone
    // The script now starts with a zero where the first file path would be, which makes its file
    // section empty.
    no_file.insert(no_file.end(), {0, 0, 'O', 'K', 0, 0});
    EXPECT_FALSE(check_image(no_file, &why));
    EXPECT_EQ(why.rfind("the install script is damaged", 0), 0u) << why;
}

TEST(Container, StreamThatDecodesShortIsRefused)
{
    Bytes image = tiny_image();
    // The CRC-32 is computed over the wrong size and so holds; the stream decodes without damage,
    // and only the comparison of the two sizes can refuse the file.
    Bytes setup = make_setup(test::fake_stub(), (std::uint32_t)image.size() + 1,
                             lz::compress(image.data(), image.size()));
    Decoded d;
    std::string why;
    EXPECT_FALSE(decode_package(setup, &d, &why));
    EXPECT_EQ(why, "the compressed stream decodes to " + std::to_string(image.size()) + " bytes, not the unpacked size " +
                       std::to_string(image.size() + 1));
}

}  // namespace
}  // namespace quorvel
