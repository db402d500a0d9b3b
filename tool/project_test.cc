// The project file read as a whole: [product], [texts], [shortcuts], the code page.
#include "tool/project.h"

#include <gtest/gtest.h>

#include "tool/project_cases.h"

namespace quorvel {
namespace {

using test::Case;
using test::TempDir;
using test::base;
using test::image_of;
using test::write_file;

// A well-formed image that is not square, so its case gets past reading and decoding and fails on
// the shape alone. The "3x2 pixels" of the expected message comes from these two numbers.
std::string wide_bmp()
{
    std::vector<std::uint8_t> b = test::small_bmp(3, 2);
    return std::string(b.begin(), b.end());
}

// Keeps setup_icon on the third line, as the expected "p.toml:3" requires. `icon` goes between
// TOML quotes as it is, so a backslash or quote in it would need escaping by the caller. The
// folder is escaped twice, for C++ and for TOML: four backslashes here are two in the file and one
// for the loader.
std::string icon_project(const std::string &icon)
{
    return "[product]\nname = \"P\"\nsetup_icon = \"" + icon + "\"\n[install]\nfolder = \"C:\\\\P\"\n"
           "[[files]]\nsource = \"a.txt\"\n";
}

std::vector<Case> cases()
{
    return {
        {"product name too long", "[product]\nname = \"" + std::string(139, 'n') +
                                      "\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:2: product.name: is 139 bytes long in code page 1252; setup takes at most 138: shorten it"}},
        {"group of two levels", base("[shortcuts]\ngroup = \"Acme/Tool\"\nprograms = [\"a.txt\"]\n"), {},
         {"DIR/p.toml:8: shortcuts.group: \"Acme/Tool\" has more than one folder level; setup creates only the"
          " group folder itself, not its parents: give one folder name, such as \"Acme Tool\""}},
        {"group of two levels with a backslash", base("[shortcuts]\ngroup = \"Acme\\\\Tool\"\n"), {},
         {"DIR/p.toml:8: shortcuts.group: \"Acme\\Tool\" has more than one folder level; setup creates only the"
          " group folder itself, not its parents: give one folder name, such as \"Acme Tool\""}},
        {"code page", "code_page = 65001\n" + base(), {},
         {"DIR/p.toml:1: code_page: 65001 is not an ANSI code page of Windows; use one of 874, 932, 936, 949,"
          " 950, 1250 to 1258"}},
        {"empty licence", base("[texts]\nlicence_file = \"l.txt\"\n"), {{"l.txt", ""}},
         {"DIR/p.toml:8: texts.licence_file: DIR/l.txt is empty, which would leave out the Licence page;"
          " remove the key or write the licence"}},
        {"welcome twice", base("[texts]\nwelcome = \"w\"\nwelcome_file = \"w.txt\"\n"), {{"w.txt", "w"}},
         {"DIR/p.toml:9: texts: welcome and welcome_file both give the text; keep one"}},
        {"setup icon missing", icon_project("none.png"), {},
         {"DIR/p.toml:3: product.setup_icon: DIR/none.png does not exist or cannot be read; check the path (it is"
          " relative to the folder of DIR/p.toml)"}},
        {"setup icon not square", icon_project("i.bmp"), {{"i.bmp", wide_bmp()}},
         {"DIR/p.toml:3: product.setup_icon: DIR/i.bmp is 3x2 pixels; an icon is drawn from a square image; give a"
          " square .png or .bmp, or an .ico"}},
        {"setup icon no image", icon_project("i.png"), {{"i.png", "not a picture"}},
         {"DIR/p.toml:3: product.setup_icon: DIR/i.png is not an .ico, .png or .bmp image; give a square .png or"
          " .bmp, or an .ico"}},
        // A fault is told at the key the user wrote, once: not again at the title made of the name.
        {"name beyond the code page", "[product]\nname = \"\xCE\xA9mega\"\n[install]\nfolder = \"C:\\\\P\"\n"
                                      "[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:2: product.name: holds \"\xCE\xA9\", which code page 1252 cannot represent; remove it or"
          " choose another code_page"}},
        {"title beyond the code page", "[product]\nname = \"P\"\ntitle = \"\xCE\xA9 Setup\"\n[install]\n"
                                       "folder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:3: product.title: holds \"\xCE\xA9\", which code page 1252 cannot represent; remove it or"
          " choose another code_page"}},
        // Without a name the other keys of [product] still get their messages.
        {"no name, and a url of the wrong type", "[product]\nurl = 5\n[install]\nfolder = \"C:\\\\P\"\n"
                                                 "[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:1: product.name: missing; give the product's name, such as name = \"Acme Tool\"",
          "DIR/p.toml:2: product.url: must be a string; write it in double quotes"}},
        // A refused code page is not replaced by 1252 for the texts meant for it.
        {"refused code page", "code_page = 9320\n[product]\nname = \"\xE6\x97\xA5\xE6\x9C\xAC\"\n[install]\n"
                              "folder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:1: code_page: 9320 is not an ANSI code page of Windows; use one of 874, 932, 936, 949,"
          " 950, 1250 to 1258"}},
        {"code page in quotes", "code_page = \"932\"\n[product]\nname = \"\xE6\x97\xA5\xE6\x9C\xAC\"\n"
                                "[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:1: code_page: must be a whole number; write it without quotes"}},
        {"product with backslash", "[product]\nname = \"A\\\\B\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:2: product.name: holds a backslash, which would add a level to the product's registry"
          " key; remove it"}},
    };
}

// The lists are compared whole and in order, so a case also fails when the loader adds a second
// message for the same fault.
TEST(Project, EveryMessageWordForWord) { test::expect_messages(cases()); }

// The project names the kinds in another order than the records take and gives the group last, so
// the expected string can come only from the loader's own ordering. Inside a kind the array's
// order stays: programs gives its three targets as written.
TEST(Project, ShortcutsGroupFirstThenEachKindInOrder)
{
    TempDir dir;
    write_file(dir / "a.exe", "a");
    write_file(dir / "sub/b.exe", "b");
    Project p;
    // In a raw string only TOML's escaping applies, so sub\\b.exe reaches the loader as sub\b.exe.
    // That target and sub/B.EXE both have to find the file installed as Sub\b.exe, whatever their
    // case or separator. image_of also checks that the project loads without errors and that its
    // image builds.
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
startmenu = ["a.exe", "uninstall.EXE"]
programs = ["a.exe", "sub\\b.exe", "Uninstall.exe"]
group = "Acme P"
)",
             &p);
    // Each record becomes its code letter, its text and a semicolon: D with Sub\b.exe gives
    // "DSub\b.exe;". One comparison thus covers order, kind and stored spelling.
    std::string got;
    for (const ShortcutEntry &s : p.shortcuts)
        got += std::string(1, s.code) + s.text + ";";
    // The uninstaller is no packaged file, yet a shortcut may name it, in setup's spelling.
    EXPECT_EQ(got, "GAcme P;Pa.exe;PSub\\b.exe;PUninstall.exe;Ma.exe;MUninstall.exe;Sa.exe;DSub\\b.exe;Qa.exe;");
}
}  // namespace
}  // namespace quorvel
