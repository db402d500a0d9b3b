/*
 * Puts a product icon into the real setup program, reads it back and compares pixels, then tests
 * the scaling and the 16-colour encoding on their own, and last feeds in cut or false programs.
 * The pictures are computed from pixel coordinates, so each expected value can be worked out again
 * in the checks. The encoded images are taken apart by hand here, which ties the tests to the icon
 * layout: header, palette, colour rows, mask rows.
 */
#include "tool/icon.h"

#include <gtest/gtest.h>

#include "common/package.h"
#include "tool/pe_resources.h"
#include "tool/test_support.h"

namespace quorvel {
namespace {

using test::ico_of;
using test::image_of;
using test::read_bytes;

// Four quadrants of four colours, and a transparent square in the top left corner.
std::uint32_t quadrants(int x, int y, int side)
{
    // With a side of 16 the transparent square covers x and y from 0 to 3, inside the first
    // quadrant.
    if (x < side / 4 && y < side / 4)
        return 0x00000000;
    static const std::uint32_t colours[4] = {0xFFC03020, 0xFF2080E0, 0xFF30C040, 0xFFF0E010};
    // The right half adds 1 and the lower half adds 2: at side 16, pixel (12, 3) takes colour 1
    // and (3, 12) takes colour 2.
    return colours[(x >= side / 2) + 2 * (y >= side / 2)];
}

std::vector<std::uint8_t> setup_exe() { return read_bytes(QV_SETUP_EXE); }

// The product's icon goes into setup's own two images and nowhere else; drawn from an .ico
// of the two sizes in few colours, it comes back out of the program pixel for pixel,
// transparency included.
TEST(Icon, TheProductsIconReplacesOnlySetupsIconImagesAndReadsBackExactly)
{
    std::vector<std::uint8_t> stub = setup_exe();
    ASSERT_EQ(stub.size(), (std::size_t)STUB_SIZE);
    std::vector<Rgba> sources = {image_of(16, 16, [](int x, int y) { return quadrants(x, y, 16); }),
                                 image_of(32, 32, [](int x, int y) { return quadrants(x, y, 32); })};
    std::vector<Rgba> read;
    std::string why;
    ASSERT_TRUE(read_icon_source(ico_of(sources), &read, &why)) << why;

    std::vector<std::uint8_t> branded = stub;
    ASSERT_TRUE(put_product_icon(&branded, read, &why)) << why;
    ASSERT_EQ(branded.size(), stub.size());
    std::vector<ResourceSpan> spans;
    ASSERT_TRUE(find_resources(stub, kResourceIcon, &spans, &why)) << why;
    ASSERT_EQ(spans.size(), 2u);
    // The first 40 bytes of each icon resource are its bitmap header, which must stay as it was;
    // only the palette, pixels and mask behind it may differ.
    for (std::size_t i = 0; i < stub.size(); i++) {
        bool in_icon = false;
        for (const ResourceSpan &s : spans)
            in_icon |= i >= s.offset + 40 && i < s.offset + s.size;
        if (!in_icon) {
            ASSERT_EQ(branded[i], stub[i]) << "byte " << i << " outside the icon images changed";
        }
    }
    std::vector<std::uint8_t> before, after;
    ASSERT_TRUE(icon_images(stub, &before, &why));
    ASSERT_TRUE(icon_images(branded, &after, &why));
    // The loop above would also pass if nothing had been written, so this shows that the images
    // did change.
    EXPECT_NE(before, after);

    std::vector<std::uint8_t> ico;
    ASSERT_TRUE(icon_file(branded, &ico, &why)) << why;
    std::vector<Rgba> back;
    ASSERT_TRUE(read_icon_source(ico, &back, &why)) << why;
    ASSERT_EQ(back.size(), 2u);
    for (const Rgba &b : back) {
        // The source is picked by width, so the order of the images in the file does not matter.
        const Rgba &source = b.width == 16 ? sources[0] : sources[1];
        ASSERT_EQ(b.width, source.width);
        for (std::size_t p = 0; p < source.pixels.size(); p += 4) {
            // Icon images of this kind keep only a mask bit for transparency, so alpha comes back
            // as 0 or 255, and the colour of a transparent pixel is not compared.
            bool transparent = source.pixels[p + 3] == 0;
            ASSERT_EQ(b.pixels[p + 3], transparent ? 0 : 255) << "pixel " << p / 4 << " at " << b.width;
            for (int c = 0; c < 3 && !transparent; c++) {
                ASSERT_EQ(b.pixels[p + c], source.pixels[p + c]) << "pixel " << p / 4 << " at " << b.width;
            }
        }
    }
}

// One large square image serves both sizes; a masked pixel's colour is black, so that the
// mask leaves the screen as it is; a picture of many colours gets sixteen close ones.
TEST(Icon, OneImageIsScaledToEachSizeAndQuantisedClosely)
{
    // The left 32 of 64 columns are transparent. At 16 pixels each target column covers four
    // source columns, so the edge falls between columns 7 and 8.
    Rgba half = image_of(64, 64, [](int x, int y) -> std::uint32_t {
        return x < 32 ? 0 : 0xFF000000u | (std::uint32_t)(x * 4) << 16 | (std::uint32_t)(y * 4) << 8 | 0x80;
    });
    Rgba small = icon_at_size({half}, 16);
    ASSERT_EQ(small.width, 16);
    // The header gives 40 bytes of its own size, width 16, height 32, one plane and 4 bits a
    // pixel. The height is doubled because an icon counts its colour rows and mask rows together.
    std::uint8_t header[40] = {40, 0, 0, 0, 16, 0, 0, 0, 32, 0, 0, 0, 1, 0, 4, 0};
    std::vector<std::uint8_t> dib = encode_icon_image(header, small);
    // After the header come 16 palette entries of 4 bytes, 16 rows of 8 bytes at two pixels a
    // byte, and 16 mask rows of 2 bytes padded to 4: 40 + 64 + 128 + 64 = 296.
    ASSERT_EQ(dib.size(), 40u + 64 + 16 * 8 + 16 * 4);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            // Rows are stored bottom up, so the picture's top row is stored row 15.
            int row = 15 - y;
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of the row's second byte.
            bool masked = (dib[40 + 64 + 128 + row * 4 + x / 8] >> (7 - x % 8)) & 1;
            std::uint8_t index = (dib[40 + 64 + row * 8 + x / 2] >> (x % 2 ? 0 : 4)) & 15;
            // Columns 7 and 8 touch the transparent edge, where scaling may blend, so either
            // result is accepted there.
            if (x < 7 || x > 8) {
                ASSERT_EQ(masked, x < 7) << x << "," << y;
            }
            for (int c = 0; c < 3 && masked; c++) {
                ASSERT_EQ(dib[40 + 4 * index + c], 0) << "a masked pixel is not black at " << x << "," << y;
            }
        }

    Rgba gradient = image_of(32, 32, [](int x, int y) -> std::uint32_t {
        return 0xFF000000u | (std::uint32_t)(x * 8) << 16 | (std::uint32_t)(y * 8) << 8 | (std::uint32_t)((x + y) * 4);
    });
    std::uint8_t header32[40] = {40, 0, 0, 0, 32, 0, 0, 0, 64, 0, 0, 0, 1, 0, 4, 0};
    dib = encode_icon_image(header32, gradient);
    long long error = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            // A row of 32 pixels takes 16 bytes here; the even pixel sits in the high half of its
            // byte.
            std::uint8_t index = (dib[40 + 64 + (31 - y) * 16 + x / 2] >> (x % 2 ? 0 : 4)) & 15;
            // Palette entries are stored blue, green, red, while the pixels are red, green, blue,
            // hence 2 - c.
            for (int c = 0; c < 3; c++)
                error += std::abs(dib[40 + 4 * index + (2 - c)] - gradient.pixels[(y * 32 + x) * 4 + c]);
        }
    // Sixteen colours over a 256-step ramp in two directions: well under a 24-step error
    // per channel on average.
    EXPECT_LT(error / (32 * 32 * 3), 24);
}

TEST(Icon, DamagedProgramsAreRefusedWithAReason)
{
    std::vector<std::uint8_t> stub = setup_exe();
    std::vector<ResourceSpan> spans;
    std::string why;
    // Every length below 1024 is tried, where the headers lie, and then each 61st to keep the test
    // short.
    for (std::size_t length = 0; length < stub.size(); length += length < 1024 ? 1 : 61) {
        std::vector<std::uint8_t> cut(stub.begin(), stub.begin() + length);
        // A cut program may still be accepted here, but a refusal must come with a reason.
        if (!find_resources(cut, kResourceIcon, &spans, &why)) {
            EXPECT_FALSE(why.empty()) << length;
        }
        std::vector<std::uint8_t> ico;
        // The result is not looked at; the call only has to return on a damaged program.
        icon_file(cut, &ico, &why);
    }
    // Only the MZ mark is set. The field that should point to the PE header is zero, so it leads
    // back to the start, where no PE mark stands.
    std::vector<std::uint8_t> not_pe(4096, 0);
    not_pe[0] = 'M';
    not_pe[1] = 'Z';
    EXPECT_FALSE(find_resources(not_pe, kResourceIcon, &spans, &why));
    EXPECT_EQ(why, "it has no PE header");
}

}  // namespace
}  // namespace quorvel
