// The package image of a project, compared byte for byte with what setup reads.
#include "tool/image.h"

#include <gtest/gtest.h>

#include "setup/install/script.h"
#include "common/header.h"
#include "common/package.h"
#include "tool/project_cases.h"

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::TempDir;
using test::image_of;
using test::write_file;

// Cuts off the header by counting its length from the project, so `p` must be the very project
// that `image` was built from.
Bytes script_of(const Project &p, const Bytes &image)
{
    return Bytes(image.begin() + (long)script_offset(p), image.end());
}

TEST(Image, WorkedExampleScriptByteForByte)
{
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    Project p;
    Bytes image = image_of(dir, R"(
[product]
name = "Example"
add_remove_programs = false
[install]
folder = "C:\\Example"
[texts]
finish = "OK"
[[files]]
source = "a.txt"
[shortcuts]
desktop = ["a.txt"]
[[registry]]
root = "HKLM"
key = "K"
name = "V"
string = "d"
)",
                           &p);
    // Numbers are stored low byte first: size 3 is 03 00 00 00 and the root key 0x80000002 is 02
    // 00 00 80. The registry list has no end mark of its own; the finish text follows its last
    // record directly.
    const Bytes expected = {
        0x61, 0x2E, 0x74, 0x78, 0x74, 0x00,        // file record: path
        0x03, 0x00, 0x00, 0x00,                    // size 3
        0x61, 0x62, 0x63,                          // content
        0x00,                                      // end of the file section
        0x44, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x00,  // shortcut record: D, target
        0x00,                                      // end of the shortcut section
        0x02, 0x00, 0x00, 0x80,                    // root key HKLM
        0x00,                                      // string
        0x4B, 0x00,                                // subkey
        0x56, 0x00,                                // value name
        0x64, 0x00,                                // data
        0x4F, 0x4B, 0x00,                          // finish text
        0x00,                                      // restart flag
    };
    EXPECT_EQ(script_of(p, image), expected);
}

TEST(Image, HeaderBytesOfASmallProject)
{
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    Project p;
    Bytes image = image_of(dir, R"(
[product]
name = "P"
add_remove_programs = false
[install]
folder = "{System}\\Sub"
[requirements]
systems = ["xp", "95"]
dotnet = 3.5
admin = true
[[files]]
source = "a.txt"
)",
                           &p);
    // A missing bitmap is written as a length of zero, four bytes, with no setting byte after it,
    // so the two together take eight bytes. The ten system flags follow the all-systems byte, with
    // a 1 for each of the two systems asked for.
    Bytes expected = {0, 0, 0, 0, 0, 0, 0, 0,  // no splash, no banner
                      0,                       // not every system
                      0, 0, 0, 1, 0, 0, 0, 0, 0, 1,
                      5,  // .NET 3.5
                      1};  // administrator
    // These are title, product, welcome and licence. The title was not given and is made from the
    // name; the two missing texts still take one zero byte each, since the reader finds fields by
    // their order alone.
    for (const char *s : {"P Setup", "P", "", ""}) {
        expected.insert(expected.end(), s, s + std::char_traits<char>::length(s));
        expected.push_back(0);
    }
    // The folder token becomes a single code byte, and the backslash after it in the project is
    // not stored.
    expected.push_back(FOLDER_SYSTEM);
    for (char c : std::string("Sub"))
        expected.push_back((std::uint8_t)c);
    expected.push_back(0);
    // This must hold before the next line, which takes as many bytes from the image as `expected`
    // has.
    ASSERT_EQ(script_offset(p), expected.size());
    EXPECT_EQ(Bytes(image.begin(), image.begin() + (long)expected.size()), expected);

    HeaderView h;
    // The same bytes now go through setup's own reader, which must find the script exactly where
    // the expected header ends.
    ASSERT_TRUE(header_locate(image.data(), (unsigned)image.size(), &h));
    EXPECT_STREQ(h.product_name, "P");
    EXPECT_EQ(h.script, image.data() + expected.size());
    EXPECT_TRUE(script_check(h.script, image.data() + image.size()));
}

TEST(Image, BitmapBlocksAndTextsAsSetupReadsThem)
{
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    Bytes bmp = test::small_bmp(301, 20);
    test::write_bytes(dir / "s.bmp", bmp);
    test::write_bytes(dir / "b.bmp", bmp);
    // The text starts with a UTF-8 byte order mark and mixes a bare line feed with a full line
    // end. The mark must not reach the package, and both lines must end in CR LF.
    write_file(dir / "welcome.txt", "\xEF\xBB\xBFline 1\nline 2\r\n");
    write_file(dir / "licence.txt", "L\xC3\xA9gal");  // "Légal" in UTF-8
    Bytes image = image_of(dir, R"(
[product]
name = "Caf\u00e9"
add_remove_programs = false
[install]
folder = "{ProgramFiles}/Caf\u00e9/Tool"
restart = true
[texts]
welcome_file = "welcome.txt"
licence_file = "licence.txt"
finish = "Done\nReally"
[splash]
file = "s.bmp"
seconds = 5
[banner]
file = "b.bmp"
align = "center"
[[files]]
source = "a.txt"
)");
    // `h` and the cursor below point into the bytes of `image`, so it must stay unchanged while
    // they are in use.
    HeaderView h;
    ASSERT_TRUE(header_locate(image.data(), (unsigned)image.size(), &h));
    EXPECT_EQ(h.splash.length, bmp.size());
    // The setting byte holds one less than the seconds, so 5 is stored as 4.
    EXPECT_EQ(h.splash.setting, 4);  // 5 seconds
    EXPECT_EQ(Bytes(h.splash.bmp, h.splash.bmp + h.splash.length), bmp);
    EXPECT_EQ(h.banner.setting, BANNER_ALIGN_CENTER);
    BitmapView v;
    ASSERT_TRUE(bitmap_read(h.banner.bmp, h.banner.length, &v));
    // The image stores only the alignment; the position is worked out from it and the bitmap's
    // width.
    EXPECT_EQ(banner_x_offset(h.banner.setting, v.width), 96);
    // The project has no requirements table, and then every system is allowed.
    EXPECT_EQ(h.all_systems, 1);
    EXPECT_STREQ(h.window_title, "Caf\xE9 Setup");  // code page 1252
    EXPECT_STREQ(h.product_name, "Caf\xE9");
    EXPECT_STREQ(h.welcome_text, "line 1\r\nline 2\r\n");
    EXPECT_STREQ(h.licence_text, "L\xE9gal");
    // The literal is in two parts because C, a and f are hex digits, and in one piece they would
    // be taken as part of the \x escape. The forward slash in the project has become a backslash.
    EXPECT_STREQ(h.folder_spec, "\x01" "Caf\xE9\\Tool");

    ScriptCursor c;
    // The cursor only moves forward, so the sections must be read in the order they are stored:
    // files, shortcuts, registry, finish.
    script_begin(&c, h.script, image.data() + image.size());
    FileRecord f;
    bool last;
    ASSERT_TRUE(script_read_file(&c, &f, &last));
    // The reader reports the end of the file section along with its last record, not by a further
    // failing call.
    EXPECT_TRUE(last);
    ShortcutRecord s;
    // This section and the next are empty. The cursor must still arrive at the finish text, which
    // the checks below confirm.
    EXPECT_FALSE(script_read_shortcut(&c, &s));
    RegistryRecord r;
    EXPECT_FALSE(script_read_registry(&c, &r));
    const char *finish;
    unsigned char restart;
    ASSERT_TRUE(script_read_finish(&c, &finish, &restart));
    EXPECT_STREQ(finish, "Done\r\nReally");
    EXPECT_EQ(restart, RESTART_FLAG_YES);
}

TEST(Image, SameInputsGiveTheSameImage)
{
    TempDir dir;
    // As 7 and 20 share no factor, each name from f0 to f19 is written once, but in the order f0,
    // f7, f14, f1 and so on. The order of creation thus differs from the order of names. Sizes run
    // from 0 to 190 bytes, each file with its own letter.
    for (int i = 0; i < 20; i++)
        write_file(dir / ("d/f" + std::to_string((i * 7) % 20)), std::string((std::size_t)i * 10, (char)('a' + i)));
    const char *toml = R"(
[product]
name = "P"
[install]
folder = "{ProgramFiles}\\P"
[[files]]
source = "d"
)";
    // The whole build runs twice over the same folder, so anything that varies between runs would
    // show up here.
    EXPECT_EQ(image_of(dir, toml), image_of(dir, toml));
}
// The size check counts with the writer that builds: for every kind of field, counted and
// built sizes agree, and so do the header's.
TEST(Image, CountedSizeIsTheBuiltSize)
{
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    write_file(dir / "d/b.bin", std::string(5000, 'b'));
    write_file(dir / "d/empty", "");
    test::write_bytes(dir / "s.bmp", test::small_bmp(7, 3));
    // The text ends inside a files table, so each addition below has to open a table of its own.
    const std::string head = "[product]\nname = \"P\"\n[install]\nfolder = \"{ProgramFiles}\\\\P\"\n"
                             "[[files]]\nsource = \"a.txt\"\n";
    // Each entry takes the writer down another branch: nothing more, a folder with an empty file
    // and texts, both bitmap blocks, shortcuts, and registry records of each name form. The last
    // has a key alone, a named string and a default value with a dword.
    const std::string more[] = {
        "",
        "[[files]]\nsource = \"d\"\n[texts]\nwelcome = \"W\"\nfinish = \"Done\"\n",
        "[splash]\nfile = \"s.bmp\"\n[banner]\nfile = \"s.bmp\"\n[texts]\nlicence_file = \"a.txt\"\n",
        "[shortcuts]\ngroup = \"G\"\nprograms = [\"a.txt\"]\ndesktop = [\"a.txt\"]\n",
        "[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\nname = \"N\"\n"
        "string = \"<SetupPath>\"\n[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\ndword = 7\n",
    };
    for (const std::string &m : more) {
        SCOPED_TRACE(m);
        Project p;
        Bytes image = image_of(dir, head + m, &p);
        // Only the build reads the packaged files; the count takes their sizes from the project,
        // so a mismatch here means the two passes differ.
        EXPECT_EQ(image_size(p), image.size());
        HeaderView h;
        ASSERT_TRUE(header_locate(image.data(), (unsigned)image.size(), &h));
        // The counted header length must also be where setup's reader sees the script begin.
        EXPECT_EQ(image.data() + script_offset(p), h.script);
    }
}

}  // namespace
}  // namespace quorvel
