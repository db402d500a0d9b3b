/*
 * Runs read_icon_source over a table of small files built in memory, some good and some bad, and
 * checks either how many images come out or the exact reason for the refusal.
 */
#include "tool/icon_source.h"

#include <gtest/gtest.h>

#include "tool/test_support.h"

namespace quorvel {
namespace {

using test::ico_of;
using test::image_of;
using test::png_of;

TEST(Icon, SourcesAreReadByTheirContentAndOthersRefused)
{
    Rgba square = image_of(8, 8, [](int, int) -> std::uint32_t { return 0xFF112233; });
    Rgba wide = image_of(16, 8, [](int, int) -> std::uint32_t { return 0xFF112233; });
    std::vector<std::uint8_t> broken_ico = ico_of({square});
    // An .ico opens with a 6-byte header, and bytes 12 to 15 of the directory entry after it hold
    // the image's offset, low byte first. Index 18 is thus the low byte of the first image's
    // offset.
    broken_ico[6 + 12] = 0xF0;  // the image's offset beyond the file
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        int images;
        const char *error;
    } cases[] = {
        {"png", png_of(square), 1, ""},
        {"bmp", test::small_bmp(12, 12), 1, ""},
        {"ico", ico_of({square, image_of(4, 4, [](int, int) -> std::uint32_t { return 0; })}), 2, ""},
        {"wide png", png_of(wide), 0, "is 16x8 pixels; an icon is drawn from a square image"},
        {"wide bmp", test::small_bmp(6, 3), 0, "is 6x3 pixels; an icon is drawn from a square image"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, 0, "is not an .ico, .png or .bmp image"},
        {"ico outside", broken_ico, 0, "is an .ico file whose image 1 lies outside the file"},
        {"empty ico", {0, 0, 1, 0, 0, 0}, 0, "is an .ico file whose directory is empty or cut short"},
    };
    for (const Case &c : cases) {
        std::vector<Rgba> images;
        std::string why;
        bool ok = read_icon_source(c.bytes, &images, &why);
        // An expected count of 0 marks a case that must be refused, so the table needs no separate
        // flag.
        EXPECT_EQ(ok, c.images > 0) << c.what << ": " << why;
        if (ok) {
            EXPECT_EQ((int)images.size(), c.images) << c.what;
        } else {
            // The whole text is compared, so rewording a message in the reader means changing this
            // table too.
            EXPECT_EQ(why, c.error) << c.what;
        }
    }
}

}  // namespace
}  // namespace quorvel
