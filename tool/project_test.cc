// The project file read into a package image, compared byte for byte with what setup
// reads.
#include "tool/project.h"

#include <gtest/gtest.h>

#include "setup/install/script.h"
#include "common/header.h"
#include "common/package.h"
#include "tool/image.h"
#include "tool/test_support.h"

namespace quorvel {
namespace {

using test::TempDir;
using test::write_file;
using Bytes = std::vector<std::uint8_t>;

Bytes image_of(const TempDir &dir, const std::string &toml, Project *out = nullptr)
{
    write_file(dir / "p.toml", toml);
    Diag diag;
    Project p = load_project(dir / "p.toml", diag);
    EXPECT_TRUE(diag.ok()) << (diag.errors.empty() ? "" : diag.errors.front());
    Bytes image;
    EXPECT_TRUE(build_image(p, &image, diag));
    if (out)
        *out = p;
    return image;
}

Bytes script_of(const Project &p, const Bytes &image)
{
    return Bytes(image.begin() + (long)script_offset(p), image.end());
}

TEST(Project, WorkedExampleScriptByteForByte)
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

TEST(Project, HeaderBytesOfASmallProject)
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
    Bytes expected = {0, 0, 0, 0, 0, 0, 0, 0,  // no splash, no banner
                      0,                       // not every system
                      0, 0, 0, 1, 0, 0, 0, 0, 0, 1,
                      5,  // .NET 3.5
                      1};  // administrator
    for (const char *s : {"P Setup", "P", "", ""}) {
        expected.insert(expected.end(), s, s + std::char_traits<char>::length(s));
        expected.push_back(0);
    }
    expected.push_back(FOLDER_SYSTEM);
    for (char c : std::string("Sub"))
        expected.push_back((std::uint8_t)c);
    expected.push_back(0);
    ASSERT_EQ(script_offset(p), expected.size());
    EXPECT_EQ(Bytes(image.begin(), image.begin() + (long)expected.size()), expected);

    HeaderView h;
    ASSERT_TRUE(header_locate(image.data(), (unsigned)image.size(), &h));
    EXPECT_STREQ(h.product_name, "P");
    EXPECT_EQ(h.script, image.data() + expected.size());
    EXPECT_TRUE(script_check(h.script, image.data() + image.size()));
}

TEST(Project, BitmapBlocksAndTextsAsSetupReadsThem)
{
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    Bytes bmp = test::small_bmp(301, 20);
    test::write_bytes(dir / "s.bmp", bmp);
    test::write_bytes(dir / "b.bmp", bmp);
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
    HeaderView h;
    ASSERT_TRUE(header_locate(image.data(), (unsigned)image.size(), &h));
    EXPECT_EQ(h.splash.length, bmp.size());
    EXPECT_EQ(h.splash.setting, 4);  // 5 seconds
    EXPECT_EQ(Bytes(h.splash.bmp, h.splash.bmp + h.splash.length), bmp);
    EXPECT_EQ(h.banner.setting, BANNER_ALIGN_CENTER);
    BitmapView v;
    ASSERT_TRUE(bitmap_read(h.banner.bmp, h.banner.length, &v));
    EXPECT_EQ(banner_x_offset(h.banner.setting, v.width), 96);
    EXPECT_EQ(h.all_systems, 1);
    EXPECT_STREQ(h.window_title, "Caf\xE9 Setup");  // code page 1252
    EXPECT_STREQ(h.product_name, "Caf\xE9");
    EXPECT_STREQ(h.welcome_text, "line 1\r\nline 2\r\n");
    EXPECT_STREQ(h.licence_text, "L\xE9gal");
    EXPECT_STREQ(h.folder_spec, "\x01" "Caf\xE9\\Tool");

    ScriptCursor c;
    script_begin(&c, h.script, image.data() + image.size());
    FileRecord f;
    bool last;
    ASSERT_TRUE(script_read_file(&c, &f, &last));
    EXPECT_TRUE(last);
    ShortcutRecord s;
    EXPECT_FALSE(script_read_shortcut(&c, &s));
    RegistryRecord r;
    EXPECT_FALSE(script_read_registry(&c, &r));
    const char *finish;
    unsigned char restart;
    ASSERT_TRUE(script_read_finish(&c, &finish, &restart));
    EXPECT_STREQ(finish, "Done\r\nReally");
    EXPECT_EQ(restart, RESTART_FLAG_YES);
}

TEST(Project, AddRemoveProgramsRecordsFollowTheProjectsOwn)
{
    TempDir dir;
    write_file(dir / "bin/tool.exe", std::string(1000, 'x'));
    write_file(dir / "bin/tool.ico", std::string(1025, 'y'));
    Project p;
    image_of(dir, R"(
[product]
name = "Tool"
version = "2.1"
publisher = "Acme"
url = "https://example.org"
icon = "bin\\TOOL.ico"
[install]
folder = "{ProgramFiles}\\Tool"
[[files]]
source = "bin"
to = "bin"
[[registry]]
root = "HKCU"
key = "Software\\Acme"
)",
             &p);
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool";
    struct Want {
        const char *name;
        int type;
        const char *data;
        std::uint32_t dword;
    } want[] = {
        {"DisplayVersion", REG_TYPE_STRING, "2.1", 0},
        {"Publisher", REG_TYPE_STRING, "Acme", 0},
        {"DisplayIcon", REG_TYPE_STRING, "<SetupPath>\\bin\\tool.ico", 0},
        {"InstallLocation", REG_TYPE_STRING, "<SetupPath>", 0},
        {"URLInfoAbout", REG_TYPE_STRING, "https://example.org", 0},
        {"NoModify", REG_TYPE_DWORD, nullptr, 1},
        {"NoRepair", REG_TYPE_DWORD, nullptr, 1},
        {"EstimatedSize", REG_TYPE_DWORD, nullptr, 2},  // 2025 bytes, rounded up to KiB
    };
    ASSERT_EQ(p.registry.size(), 1 + std::size(want));
    EXPECT_EQ(p.registry[0].subkey, "Software\\Acme");
    EXPECT_EQ(p.registry[0].name_kind, REG_NAME_KEY_ONLY);
    for (std::size_t i = 0; i < std::size(want); i++) {
        const RegistryEntry &r = p.registry[i + 1];
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(r.root, 0x80000002u);
        EXPECT_EQ(r.subkey, key);
        EXPECT_EQ(r.name_kind, REG_NAME_NAMED);
        EXPECT_EQ(r.name, want[i].name);
        EXPECT_EQ(r.type, want[i].type);
        if (want[i].data)
            EXPECT_EQ(r.data, want[i].data);
        else
            EXPECT_EQ(r.dword, want[i].dword);
    }
}

TEST(Project, FilesInTableOrderEachTableSortedPartByPart)
{
    TempDir dir;
    for (const char *f : {"tree/b/x", "tree/a-b", "tree/a/y", "tree/A.txt", "tree/c", "g/one.dat", "g/two.dat",
                          "g/skip.txt", "assets/big/icon.ico", "assets/small/icon.ico", "assets/none.txt"})
        write_file(dir / f, f);
    Project p;
    image_of(dir, R"(
[product]
name = "P"
[install]
folder = "{ProgramFiles}\\P"
[[files]]
source = "tree"
to = "t/"
[[files]]
source = "g/*.dat"
[[files]]
source = "assets/*/icon.ico"
to = "i"
)",
             &p);
    std::vector<std::string> paths;
    for (const PackagedFile &f : p.files)
        paths.push_back(f.path);
    // '-' (0x2D) sorts before the end of "a", part by part: "a" < "a-b".
    EXPECT_EQ(paths, (std::vector<std::string>{"t\\A.txt", "t\\a\\y", "t\\a-b", "t\\b\\x", "t\\c", "one.dat",
                                               "two.dat", "i\\big\\icon.ico", "i\\small\\icon.ico"}));
}

TEST(Project, SameInputsGiveTheSameImage)
{
    TempDir dir;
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
    EXPECT_EQ(image_of(dir, toml), image_of(dir, toml));
}

TEST(Project, ShortcutsGroupFirstThenEachKindInOrder)
{
    TempDir dir;
    write_file(dir / "a.exe", "a");
    write_file(dir / "sub/b.exe", "b");
    Project p;
    image_of(dir, R"(
[product]
name = "P"
[install]
folder = "{ProgramFiles}\\P"
[[files]]
source = "a.exe"
[[files]]
source = "sub/b.exe"
to = "Sub"
[shortcuts]
quicklaunch = ["a.exe"]
desktop = ["sub/B.EXE"]
startup = ["a.exe"]
startmenu = ["a.exe"]
programs = ["a.exe", "sub\\b.exe"]
group = "Acme P"
)",
             &p);
    std::string got;
    for (const ShortcutEntry &s : p.shortcuts)
        got += std::string(1, s.code) + s.text + ";";
    EXPECT_EQ(got, "GAcme P;Pa.exe;PSub\\b.exe;Ma.exe;Sa.exe;DSub\\b.exe;Qa.exe;");
}

TEST(Project, RegistryEntryKinds)
{
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    Project p;
    Bytes image = image_of(dir, R"(
[product]
name = "P"
add_remove_programs = false
[install]
folder = "{ProgramFiles}\\P"
[[files]]
source = "a.txt"
[[registry]]
root = "HKEY_CLASSES_ROOT"
key = "K"
[[registry]]
root = "HKU"
key = "K"
name = ""
string = ""
[[registry]]
root = "HKDD"
key = "K"
dword = 4294967295
[[registry]]
root = "HKCC"
key = "K"
name = "<SetupPath>"
dword = 0
)",
                           &p);
    ScriptCursor c;
    HeaderView h;
    ASSERT_TRUE(header_locate(image.data(), (unsigned)image.size(), &h));
    script_begin(&c, h.script, image.data() + image.size());
    FileRecord f;
    bool last;
    script_read_file(&c, &f, &last);
    ShortcutRecord s;
    script_read_shortcut(&c, &s);
    RegistryRecord r;
    ASSERT_TRUE(script_read_registry(&c, &r));
    EXPECT_EQ(r.root, 0x80000000u);
    EXPECT_EQ(r.name_kind, REG_NAME_KEY_ONLY);
    EXPECT_EQ(r.type, REG_TYPE_STRING);
    ASSERT_TRUE(script_read_registry(&c, &r));
    EXPECT_EQ(r.root, 0x80000003u);
    EXPECT_EQ(r.name_kind, REG_NAME_DEFAULT);
    EXPECT_STREQ(r.data, "");
    ASSERT_TRUE(script_read_registry(&c, &r));
    EXPECT_EQ(r.root, 0x80000006u);
    EXPECT_EQ(r.name_kind, REG_NAME_DEFAULT);
    EXPECT_EQ(r.type, REG_TYPE_DWORD);
    EXPECT_EQ(r.dword, 0xFFFFFFFFu);
    ASSERT_TRUE(script_read_registry(&c, &r));
    EXPECT_EQ(r.root, 0x80000005u);
    EXPECT_STREQ(r.name, "<SetupPath>");
    EXPECT_EQ(r.dword, 0u);
    EXPECT_FALSE(script_read_registry(&c, &r));
    const char *finish;
    unsigned char restart;
    EXPECT_TRUE(script_read_finish(&c, &finish, &restart));
    EXPECT_STREQ(finish, "");
    EXPECT_TRUE(script_check(h.script, image.data() + image.size()));
}

}  // namespace
}  // namespace quorvel
