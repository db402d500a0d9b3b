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
        {"product with backslash", "[product]\nname = \"A\\\\B\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:2: product.name: holds a backslash, which would add a level to the product's registry"
          " key; remove it"}},
    };
}

TEST(Project, EveryMessageWordForWord) { test::expect_messages(cases()); }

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
}  // namespace
}  // namespace quorvel
