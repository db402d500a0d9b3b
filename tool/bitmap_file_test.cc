// [splash] and [banner]: the BMP files and their settings, each refusal word for word.
#include "tool/bitmap_file.h"

#include <gtest/gtest.h>

#include "tool/project_cases.h"

namespace quorvel {
namespace {

using test::Case;
using test::base;

std::vector<Case> cases()
{
    // Each row has one fault, so one message is expected. The short bitmap still starts with BM,
    // or it would draw the message of the second row instead; the seconds row has a readable
    // picture, so only the setting is refused.
    return {
        {"bitmap cut short", base("[splash]\nfile = \"s.bmp\"\n"), {{"s.bmp", test::bmp_file(true)}},
         {"DIR/p.toml:8: splash.file: DIR/s.bmp: its headers cannot be read or its colour table or pixel data"
          " lie outside the file; save it again as an uncompressed BMP"}},
        {"bitmap that is no BMP", base("[banner]\nfile = \"b.bmp\"\n"), {{"b.bmp", "\x89PNG\r\n"}},
         {"DIR/p.toml:8: banner.file: DIR/b.bmp is not a BMP file; save the picture as BMP"}},
        {"missing bitmap", base("[banner]\nfile = \"none.bmp\"\n"), {},
         {"DIR/p.toml:8: banner.file: DIR/none.bmp does not exist or cannot be read; check the path (it is"
          " relative to the folder of DIR/p.toml)"}},
        {"splash seconds", base("[splash]\nfile = \"s.bmp\"\nseconds = 0\n"), {{"s.bmp", test::bmp_file()}},
         {"DIR/p.toml:9: splash.seconds: 0 is outside 1 to 256; give the seconds the splash is shown"}},
    };
}

TEST(BitmapFile, EveryMessageWordForWord) { test::expect_messages(cases()); }

TEST(BitmapFile, ABannerLargerThanItsAreaIsOnlyWarnedAbout)
{
    test::TempDir dir;
    test::write_file(dir / "a.txt", "abc");
    // One pixel too wide for the banner area, and well within its height, so the width alone must
    // draw the warning.
    test::write_bytes(dir / "b.bmp", test::small_bmp(493, 2));
    // Larger than the banner area both ways, which must not matter for a splash: without
    // [requirements] it is measured against 640 x 480.
    test::write_bytes(dir / "s.bmp", test::small_bmp(493, 61));
    test::write_file(dir / "p.toml", base("[banner]\nfile = \"b.bmp\"\n[splash]\nfile = \"s.bmp\"\nseconds = 256\n"));
    Diag diag;
    Project p = load_project(dir / "p.toml", diag);
    // A warning leaves the diagnosis ok, so the project still loads.
    EXPECT_TRUE(diag.ok());
    ASSERT_EQ(diag.warnings.size(), 1u);  // the splash is shown whole, whatever its size
    EXPECT_EQ(test::replace_all(diag.warnings[0], dir.path().string(), "DIR"),
              "DIR/p.toml:8: banner.file: DIR/b.bmp is 493 x 2 pixels; the banner area shows at most 492 x 60 of it");
    EXPECT_TRUE(p.banner.present);
    EXPECT_EQ(p.banner.setting, 0);  // left, when align is not given
    EXPECT_EQ(p.banner.width, 493u);
    EXPECT_EQ(p.banner.bits_per_pixel, 8u);
    EXPECT_EQ(p.splash.setting, 255);  // 256 seconds
}

TEST(BitmapFile, ASplashLargerThanTheSmallestScreenOfItsSystemsIsWarnedAbout)
{
    struct {
        const char *systems;  // the [requirements] line, or "" for all systems
        unsigned width, height;
        // Set or null together. A splash of exactly the screen's size draws no warning; one pixel
        // more in either direction does. The row that lists vista before 2000 expects Windows
        // 2000, since the order of the table in smallest_screen decides and not the order in the
        // project.
        const char *screen, *system;  // nullptr: no warning
    } cases[] = {
        {"", 640, 480, nullptr, nullptr},
        {"", 641, 480, "640 x 480", "Windows 95"},
        {"", 640, 481, "640 x 480", "Windows 95"},
        {"systems = [\"vista\", \"2000\"]", 641, 2, "640 x 480", "Windows 2000"},
        {"systems = [\"vista\", \"xp\"]", 800, 600, nullptr, nullptr},
        {"systems = [\"server2008\"]", 801, 600, "800 x 600", "Windows Server 2008"},
        {"systems = [\"xp\"]", 2, 601, "800 x 600", "Windows XP"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.systems) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        test::TempDir dir;
        test::write_file(dir / "a.txt", "abc");
        test::write_bytes(dir / "s.bmp", test::small_bmp(c.width, c.height));
        // Goes ahead of [splash] and adds two lines to the project, which moves the file key down.
        std::string requirements = *c.systems ? std::string("[requirements]\n") + c.systems + "\n" : std::string();
        test::write_file(dir / "p.toml", base(requirements + "[splash]\nfile = \"s.bmp\"\n"));
        Diag diag;
        load_project(dir / "p.toml", diag);
        EXPECT_TRUE(diag.ok());
        if (!c.screen) {
            EXPECT_TRUE(diag.warnings.empty());
            continue;
        }
        ASSERT_EQ(diag.warnings.size(), 1u);
        const std::string line = *c.systems ? "10" : "8";
        EXPECT_EQ(test::replace_all(diag.warnings[0], dir.path().string(), "DIR"),
                  "DIR/p.toml:" + line + ": splash.file: DIR/s.bmp is " + std::to_string(c.width) + " x " +
                      std::to_string(c.height) + " pixels, larger than the " + c.screen + " screen that " + c.system +
                      ", one of the systems that setup runs on (requirements.systems), may have; setup centres the"
                      " splash, so its edges would be cut off there: make it at most " + c.screen);
    }
}

}  // namespace
}  // namespace quorvel
