// The bounds of setup's buffers and of a 32-bit address space, checked on the project.
#include "tool/limits.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "tool/project_cases.h"

namespace quorvel {
namespace {

using test::Case;
using test::TempDir;
using test::base;
using test::write_file;

// Registry entries whose names hold <SetupPath>: the log bound counts 260 bytes for each.
std::string many_setup_path_names(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += "[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\nname = \"<SetupPath>" + std::to_string(i) +
             "\"\nstring = \"\"\n";
    return s;
}

const std::string kLong156(156, 'x');

std::vector<Case> cases()
{
    const std::string reg = "[[registry]]\nroot = \"HKLM\"\nkey = \"Software\\\\P\"\n";
    return {
        // setup's rule names a link by the target's file name alone: dots in its folders do not count.
        {"two links of one name, one in a dotted folder",
         base("[[files]]\nsource = \"a\"\nto = \"d.x\"\n[shortcuts]\ndesktop = [\"a.txt\", \"d.x/a\"]\n"), {{"a", "x"}},
         {"DIR/p.toml:11: shortcuts.desktop: the shortcuts to \"a.txt\" and \"d.x\\a\" would both be a.lnk in"
          " the same folder; rename one of the files or drop one shortcut"}},
        {"installed path too long", base("to = \"" + std::string(150, 'd') + "/" + std::string(20, 'e') + "\"\n"), {},
         {"DIR/p.toml:6: files[1].source: DIR/a.txt: its installed path"
          " \"ddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
          "ddddddddddddddddddddddddddddddddddddddddddddddddddddd\\eeeeeeeeeeeeeeeeeeee\\a.txt\" makes a full"
          " path of 280 bytes (counting 102 bytes for the default install directory); Windows paths hold at"
          " most 259: shorten the installed path or install.folder"}},
        {"link path too long", base("[shortcuts]\ndesktop = [\"" + kLong156 + "\"]\n",
                                    "[[files]]\nsource = \"" + kLong156 + "\"\n"), {{kLong156, "x"}},
         {"DIR/p.toml:8: shortcuts.desktop: the shortcut to"
          " \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
          "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" makes a link path of 261 bytes"
          " (counting 100 for the user's shell folder); setup's paths hold at most 259: shorten the file name"}},
        {"group too long", base("[shortcuts]\ngroup = \"" + std::string(158, 'g') + "\"\n"), {},
         {"DIR/p.toml:8: shortcuts.group: \"ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg"
          "ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\" makes"
          " a group folder path of 260 bytes (counting 100 for the Programs folder); setup's paths hold at"
          " most 259: shorten the group name"}},
        {"programs link under a long group", base("[shortcuts]\ngroup = \"" + std::string(153, 'g') +
                                                  "\"\nprograms = [\"a.txt\"]\n"), {},
         {"DIR/p.toml:9: shortcuts.programs: the shortcut to \"a.txt\" makes a link path of 260 bytes"
          " (counting 100 for the user's shell folder); setup's paths hold at most 259: shorten the file name"
          " or the group name"}},
        {"two links of one name", base("[[files]]\nsource = \"a.cmd\"\n[shortcuts]\ndesktop = [\"a.txt\", \"a.cmd\"]\n"),
         {{"a.cmd", "x"}},
         {"DIR/p.toml:10: shortcuts.desktop: the shortcuts to \"a.txt\" and \"a.cmd\" would both be a.lnk in"
          " the same folder; rename one of the files or drop one shortcut"}},
        {"uninstall command too long", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\" + std::string(241, 'p') +
                                           "\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:4: install.folder: the default install directory would be 244 bytes long (a folder"
          " behind a token counts 100); setup registers its uninstall command in 259 bytes, which leaves 243"
          " for the directory: shorten it"}},
        {"setup path value too long", base(reg + "name = \"V\"\nstring = \"<SetupPath>\\\\" + std::string(160, 's') + "\"\n"), {},
         {"DIR/p.toml:7: registry[1].string: with the install directory for <SetupPath> it would be 263 bytes"
          " (counting 102 bytes for the default install directory); setup holds at most 259 and would skip the"
          " value: shorten it"}},
        {"log over 1 MiB", base(many_setup_path_names(4000)), {},
         {"DIR/p.toml: [[files]], [shortcuts], [[registry]]: the uninstall log of this installation could take 1072524 bytes; setup keeps at most"
          " 1048576 (1 MiB): package fewer files, shortcuts or registry values"}},
    };
}

TEST(Limits, EveryMessageWordForWord) { test::expect_messages(cases()); }

TEST(Limits, AnImageOverTheLimitIsRefusedBeforeAnyFileIsRead)
{
    TempDir dir;
    // A sparse file: its size counts, its bytes are never read.
    write_file(dir / "big.bin", "");
    ASSERT_EQ(truncate((dir / "big.bin").c_str(), (off_t)kMaxImageSize), 0);
    Case c{"image", base("", "[[files]]\nsource = \"big.bin\"\n"), {}, {}};
    std::vector<std::string> got = errors_of(dir, c);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "DIR/p.toml: [[files]]: the package image would be 1073742184 bytes; a 32-bit setup can hold at most "
                      "1073741824 (1 GiB) beside its read buffer: package fewer or smaller files");
}

TEST(Limits, ImageAndPackageTogether)
{
    Diag diag;
    check_package_size("p.toml", kMaxImageAndPackage - 100, 100, diag);
    EXPECT_TRUE(diag.ok());
    check_package_size("p.toml", kMaxImageAndPackage - 100, 101, diag);
    ASSERT_EQ(diag.errors.size(), 1u);
    EXPECT_EQ(diag.errors[0], "p.toml: the package image (1073741724 bytes) and the compressed package (101 bytes) "
                              "together exceed 1073741824 bytes (1 GiB), which a 32-bit setup must hold at once: "
                              "package fewer or smaller files");
}
}  // namespace
}  // namespace quorvel
