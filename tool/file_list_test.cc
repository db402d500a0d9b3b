// The [[files]] tables: what each finds, in which order, and every refusal word for word.
#include "tool/file_list.h"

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
    // Clashes depend on order, since an entry is tested against those read before it: a.txt comes
    // from the first table, so the message falls on files[2]. The rows with A.TXT, uninstall.exe
    // and UNINSTALL.EXE differ from the name they clash with only in letter case and must still be
    // refused. The last two rows expect a single message although shortcuts name the missing file
    // too; a second message there would mean that the refused entry was not remembered.
    return {
        {"missing source file", base("", "[[files]]\nsource = \"nope.exe\"\n"), {},
         {"DIR/p.toml:6: files[1].source: DIR/nope.exe does not exist; check the path (it is relative to the"
          " folder of DIR/p.toml)"}},
        {"glob that matches nothing", base("", "[[files]]\nsource = \"*.dll\"\n"), {},
         {"DIR/p.toml:6: files[1].source: \"*.dll\" matches no file; check the pattern (it is relative to the"
          " folder of DIR/p.toml)"}},
        {"empty source folder", base("", "[[files]]\nsource = \"empty\"\n"), {{"empty/", ""}},
         {"DIR/p.toml:6: files[1].source: DIR/empty holds no file; add files or remove the entry"}},
        {"no files at all", base("", ""), {},
         {"DIR/p.toml: [[files]]: missing; add at least one [[files]] table with a source (setup's install"
          " script always starts with a file)"}},
        {"absolute destination", base("to = \"/bin\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"/bin\" is absolute; give a folder relative to the install directory,"
          " such as \"bin\", or leave it out"}},
        {"destination with a drive", base("to = \"C:\\\\bin\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"C:\\bin\" carries a drive; give a folder relative to the install"
          " directory, such as \"bin\", or leave it out"}},
        {"destination with ..", base("to = \"bin/../..\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"bin/../..\" holds \"..\"; give a folder relative to the install"
          " directory, such as \"bin\", or leave it out"}},
        {"destination with a bad character", base("to = \"bin|x\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"bin|x\" holds the character |, which Windows file names cannot hold;"
          " give a folder relative to the install directory, such as \"bin\", or leave it out"}},
        {"destination with a device name", base("to = \"aux\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"aux\" uses the device name \"aux\"; give a folder relative to the"
          " install directory, such as \"bin\", or leave it out"}},
        {"source name Windows cannot hold", base("", "[[files]]\nsource = \"d\"\n"), {{"d/a?.txt", "x"}},
         {"DIR/p.toml:6: files[1].source: DIR/d/a?.txt: its installed path \"a?.txt\" holds the character ?,"
          " which Windows file names cannot hold; rename the file or folder"}},
        {"two files, one installed path", base("[[files]]\nsource = \"A.TXT\"\n"), {{"A.TXT", "x"}},
         {"DIR/p.toml:8: files[2].source: DIR/A.TXT would be installed as \"A.TXT\", like DIR/a.txt; give one"
          " of them another destination"}},
        {"a file used as a folder", base("[[files]]\nsource = \"b.txt\"\nto = \"a.txt\"\n"), {{"b.txt", "x"}},
         {"DIR/p.toml:8: files[2].source: DIR/b.txt would be installed as \"a.txt\\b.txt\", inside \"a.txt\","
          " which is the file DIR/a.txt; give one of them another destination"}},
        {"the uninstaller's own name", base("[[files]]\nsource = \"uninstall.exe\"\n"), {{"uninstall.exe", "x"}},
         {"DIR/p.toml:8: files[2].source: DIR/uninstall.exe would be installed as \"Uninstall.exe\", the name"
          " of the uninstaller that setup writes there; install it into a sub-folder or rename it"}},
        {"the uninstaller's name as a folder", base("[[files]]\nsource = \"b.txt\"\nto = \"Uninstall.exe\"\n"),
         {{"b.txt", "x"}},
         {"DIR/p.toml:8: files[2].source: DIR/b.txt would be installed as \"Uninstall.exe\\b.txt\", inside a"
          " folder named \"Uninstall.exe\", the name of the uninstaller that setup writes there; give it another"
          " destination"}},
        {"the uninstaller's name as a source folder", base("[[files]]\nsource = \"d\"\n"),
         {{"d/UNINSTALL.EXE/x.txt", "x"}},
         {"DIR/p.toml:8: files[2].source: DIR/d/UNINSTALL.EXE/x.txt would be installed as"
          " \"UNINSTALL.EXE\\x.txt\", inside a folder named \"UNINSTALL.EXE\", the name of the uninstaller that"
          " setup writes there; give it another destination"}},
        {"shortcut to no packaged file", base("[shortcuts]\nstartup = [\"b.txt\"]\n"), {},
         {"DIR/p.toml:8: shortcuts.startup: \"b.txt\" names no packaged file; give the installed path of one"
          " of the [[files]], such as \"a.txt\""}},
        // A refused entry is told once: the shortcuts and the icon that name its file say nothing more.
        {"misspelt source named by shortcuts and the icon",
         "[product]\nname = \"P\"\nicon = \"tool.exe\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\n"
         "source = \"tol.exe\"\n[shortcuts]\nprograms = [\"tool.exe\"]\ndesktop = [\"tool.exe\"]\n",
         {{"tool.exe", "x"}},
         {"DIR/p.toml:7: files[1].source: DIR/tol.exe does not exist; check the path (it is relative to the"
          " folder of DIR/p.toml)"}},
        {"refused destination named by a shortcut",
         base("[[files]]\nsource = \"b.txt\"\nto = \"/bin\"\n[shortcuts]\nstartup = [\"bin/b.txt\"]\n"),
         {{"b.txt", "x"}},
         {"DIR/p.toml:9: files[2].to: \"/bin\" is absolute; give a folder relative to the install directory,"
          " such as \"bin\", or leave it out"}},
    };
}

TEST(FileList, EveryMessageWordForWord) { test::expect_messages(cases()); }

// Two orders are at work. Tables keep the order of the project text, so "one.dat" follows "t\c"
// although it would sort before it. Within a table the parts are compared by bytes, so "A.txt"
// comes before "a", because 'A' is 0x41 and 'a' is 0x61.
TEST(FileList, FilesInTableOrderEachTableSortedPartByPart)
{
    TempDir dir;
    // skip.txt and none.txt are there to be left out: neither pattern matches them. Each file gets
    // its own relative path as content, but only the installed paths are compared.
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
    // Collected in the order of p.files without sorting, because that order is what is tested. The
    // paths are code page bytes, which for these ASCII names equal the text written here.
    std::vector<std::string> paths;
    for (const PackagedFile &f : p.files)
        paths.push_back(f.path);
    // '-' (0x2D) sorts before the end of "a", part by part: "a" < "a-b".
    EXPECT_EQ(paths, (std::vector<std::string>{"t\\A.txt", "t\\a\\y", "t\\a-b", "t\\b\\x", "t\\c", "one.dat",
                                               "two.dat", "i\\big\\icon.ico", "i\\small\\icon.ico"}));
}
}  // namespace
}  // namespace quorvel
