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
// All in one key, which Windows 95 could not hold: the project leaves 95 out.
std::string many_setup_path_names(int n)
{
    // The systems table stands ahead of the entries because a TOML line belongs to the last header
    // before it. With 98 and xp listed, the total that binds only Windows 95 raises no error of
    // its own, and the log bound is the one message expected.
    std::string s = "[requirements]\nsystems = [\"98\", \"xp\"]\n";
    // The number makes each name a value of its own, <SetupPath>0 up to <SetupPath>3999 for n =
    // 4000; equal names would set one value over and over. 4000 times 260 is 1,040,000, still
    // 8,576 short of 1 MiB, and what the log holds besides these names takes it to the 1,072,524
    // of the expected message.
    for (int i = 0; i < n; i++)
        s += "[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\nname = \"<SetupPath>" + std::to_string(i) +
             "\"\nstring = \"\"\n";
    return s;
}

// The longest file name that passes the installed path check: 102 bytes counted for the default
// directory, a backslash and 156 make exactly 259. As a link it fails, since 100 for the shell
// folder, a backslash, 156 and ".lnk" make 261. One byte more here would add a second message to
// that row.
const std::string kLong156(156, 'x');
const std::string kNtOnly = "[requirements]\nsystems = [\"xp\", \"vista\"]\n";
// The entry is left open: the caller appends key, name and data, which fall under this header only
// while no other header comes between. A requirements table therefore has to go in front of it.
const std::string kKey = "[[registry]]\nroot = \"HKCU\"\n";

// "\\K" `n` - 1 times: the levels after a first "K".
std::string levels(int n)
{
    std::string s;
    // Four backslashes here are two in the TOML text, which its string syntax reads as one
    // separator. Counting from 1 leaves the first level to the caller: "K" and levels(33) make 33
    // levels, one too many, and levels(1) is empty.
    for (int i = 1; i < n; i++)
        s += "\\\\K";
    return s;
}

// Four string values in HKCU\K, the last of `last` bytes of data, the others of 14,981: each
// takes its one-letter name, its data, two NULs and 16 bytes besides, 60,000 in all when
// `last` is 14,981 too. A fifth entry sets the first value again, which adds nothing.
std::string windows95_key(std::size_t last)
{
    std::string s;
    for (const char *name : {"a", "b", "c", "d"})
        s += kKey + "key = \"K\"\nname = \"" + name + "\"\nstring = \"" +
             std::string(*name == 'd' ? last : 14981, 's') + "\"\n";
    // The other letter case of key and name is deliberate, since the registry takes "k" and "A"
    // for the "K" and "a" above. Counted as a value of its own, the entry would bring the total to
    // 75,000 and fail the project that should just fit.
    return s + kKey + "key = \"k\"\nname = \"A\"\nstring = \"" + std::string(14981, 's') + "\"\n";
}

std::vector<Case> cases()
{
    // Used by the row on the setup path value, which adds name and string under the same header.
    // That value counts 102 bytes for the directory, a backslash and 160 more, 263 in all.
    const std::string reg = "[[registry]]\nroot = \"HKLM\"\nkey = \"Software\\\\P\"\n";
    // Sizes are picked so that a row breaks one limit and stays within the others; a changed
    // allowance shifts the sums. The nested installed path is 102 + 1 + 150 + 1 + 20 + 1 + 5 =
    // 280. The link under the long group is 100 + 1 + 153 + 1 + 5 = 260, while the group's own
    // folder still fits. The install folder has no token and counts as it stands, 3 + 241 = 244,
    // one over. For the NT family 524,288 characters and a NUL, two bytes each, give 1,048,578.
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
        {"registry key level too long", base(kKey + "key = \"Software\\\\" + std::string(256, 'k') + "\"\n"), {},
         {"DIR/p.toml:7: registry[1].key: the level \"" + std::string(256, 'k') + "\" is 256 bytes long in code page"
          " 1252; Windows 95, 98 and Me hold a key name of at most 255: shorten it (or leave 95, 98 and me out of"
          " requirements.systems)"}},
        {"registry key level too long, NT only", base(kNtOnly + kKey + "key = \"" + std::string(256, 'k') + "\"\n"), {},
         {"DIR/p.toml:9: registry[1].key: the level \"" + std::string(256, 'k') + "\" is 256 characters long;"
          " Windows holds a key name of at most 255: shorten it"}},
        {"registry key of 33 levels", base(kKey + "key = \"K" + levels(33) + "\"\n"), {},
         {"DIR/p.toml:7: registry[1].key: has 33 levels; setup creates the key in one call, and one call creates"
          " at most 32: use a shorter path"}},
        {"value name too long", base(kKey + "key = \"K\"\nname = \"" + std::string(256, 'n') + "\"\ndword = 1\n"), {},
         {"DIR/p.toml:7: registry[1].name: is 256 bytes long in code page 1252; Windows 95, 98 and Me hold a value"
          " name of at most 255: shorten it (or leave 95, 98 and me out of requirements.systems)"}},
        {"value name too long, NT 4.0", base("[requirements]\nsystems = [\"nt4\"]\n" + kKey + "key = \"K\"\nname = \"" +
                                             std::string(260, 'n') + "\"\ndword = 1\n"), {},
         {"DIR/p.toml:9: registry[1].name: is 260 bytes long in code page 1252; Windows NT 3.51, NT 4.0 and 2000"
          " hold a value name of at most 259: shorten it"}},
        {"value name too long, XP and later", base(kNtOnly + kKey + "key = \"K\"\nname = \"" + std::string(16384, 'n') +
                                                   "\"\ndword = 1\n"), {},
         {"DIR/p.toml:9: registry[1].name: is 16384 characters long; Windows holds a value name of at most 16383:"
          " shorten it"}},
        {"string data too long", base(kKey + "key = \"K\"\nstring = \"" + std::string(16300, 's') + "\"\n"), {},
         {"DIR/p.toml:7: registry[1].string: takes 16301 bytes with its NUL in code page 1252; Windows 95, 98 and"
          " Me hold at most 16300 in a value: shorten it (or leave 95, 98 and me out of requirements.systems)"}},
        {"string data too long, NT only", base(kNtOnly + kKey + "key = \"K\"\nstring = \"" +
                                               std::string(1u << 19, 's') + "\"\n"), {},
         {"DIR/p.toml:9: registry[1].string: takes 1048578 bytes as UTF-16 with its NUL; the NT family holds at"
          " most 1048576 (1 MiB) in a value: shorten it, or install the text as a file and store its path"}},
        {"product version too long", "[product]\nname = \"P\"\nversion = \"" + std::string(16300, 'v') +
                                         "\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:3: product.version: takes 16301 bytes with its NUL in code page 1252; Windows 95, 98 and Me"
          " hold at most 16300 in a value: shorten it (or leave 95, 98 and me out of requirements.systems)"}},
        {"HKDD without 95, 98 or Me", base(kNtOnly + "[[registry]]\nroot = \"HKDD\"\nkey = \"K\"\n"), {},
         {"DIR/p.toml:9: registry[1].root: HKDD exists only on Windows 95, 98 and Me; on the NT family setup"
          " writes nothing there: use another root, or list only 95, 98 and me in requirements.systems"}},
        {"HKPD on 95, 98 and Me only", base("[requirements]\nsystems = [\"95\", \"98\", \"me\"]\n[[registry]]\nroot = "
                                            "\"HKPD\"\nkey = \"K\"\n"), {},
         {"DIR/p.toml:9: registry[1].root: HKPD exists only on the NT family; on Windows 95, 98 and Me setup writes"
          " nothing there: use another root, or leave 95, 98 and me out of requirements.systems"}},
        {"Windows 95 key over its values' total", base(windows95_key(14982)), {},
         {"DIR/p.toml:22: registry[4]: the values of HKCU\\K would take 60001 bytes together (names and data with"
          " their NULs, 16 bytes each besides); Windows 95 keeps about 60 KB in one key, counted here as 60000: move"
          " some values into another key (or leave 95 out of requirements.systems)"}},
        {"log over 1 MiB", base(many_setup_path_names(4000)), {},
         {"DIR/p.toml: [[files]], [shortcuts], [[registry]]: the uninstall log of this installation could take 1072524 bytes; setup keeps at most"
          " 1048576 (1 MiB): package fewer files, shortcuts or registry values"}},
    };
}

// The numbers inside the messages are part of the comparison, so a new wording, allowance or way
// of counting in the checks has to be carried over into the rows of cases().
TEST(Limits, EveryMessageWordForWord) { test::expect_messages(cases()); }

// The limits that are no length of one text: a key's levels, the values of one key on
// Windows 95, and the roots that one family lacks; each at its limit, and on the systems
// that it does not bind.
TEST(Limits, RegistryLimitsThatAreNoLengthHoldAtTheirLimits)
{
    struct {
        const char *name;
        std::string toml;
        // A root that exists on only some of the listed systems is worth a warning, as the entry
        // still works there; cases() holds the rows where it exists on none of them, which is an
        // error.
        std::size_t errors, warnings;
    } cases[] = {
        {"32 levels", base(kKey + "key = \"K" + levels(32) + "\"\n"), 0, 0},
        {"60000 bytes in a key on 95", base(windows95_key(14981)), 0, 0},
        {"60001 bytes in a key on 95", base(windows95_key(14982)), 1, 0},
        {"60001 bytes in a key without 95", base("[requirements]\nsystems = [\"98\", \"xp\"]\n" + windows95_key(14982)),
         0, 0},
        {"HKDD on both families", base("[[registry]]\nroot = \"HKDD\"\nkey = \"K\"\n"), 0, 1},
        {"HKDD on 95, 98 and Me", base("[requirements]\nsystems = [\"95\", \"98\", \"me\"]\n[[registry]]\nroot = "
                                       "\"HKDD\"\nkey = \"K\"\n"), 0, 0},
        {"HKPD on both families", base("[[registry]]\nroot = \"HKPD\"\nkey = \"K\"\n"), 0, 1},
        {"HKPD on the NT family", base(kNtOnly + "[[registry]]\nroot = \"HKPD\"\nkey = \"K\"\n"), 0, 0},
    };
    // Every row gets a directory and a Diag of its own, so no file or message carries over to the
    // next one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "p.toml", c.toml);
        // The project that base() builds packages a.txt, so the file has to exist; otherwise its
        // absence would count as an error in each row.
        write_file(dir / "a.txt", "abc");
        Diag diag;
        load_project(dir / "p.toml", diag);
        // The first message is printed beside a wrong count to show which check spoke up. It is
        // looked up only when there is one, because indexing an empty vector is undefined.
        EXPECT_EQ(diag.errors.size(), c.errors) << (diag.errors.empty() ? "" : diag.errors[0]);
        EXPECT_EQ(diag.warnings.size(), c.warnings);
    }
}

TEST(Limits, AnImageOverTheLimitIsRefusedBeforeAnyFileIsRead)
{
    TempDir dir;
    // A sparse file: its size counts, its bytes are never read.
    write_file(dir / "big.bin", "");
    // Truncating upwards gives the file its length without writing a gigabyte. The file alone is
    // exactly as large as the limit, and the 360 bytes that the image holds besides carry it over,
    // to 1,073,742,184. A failure stops the test, since an empty file would pass the size check
    // and the later mismatch would mislead.
    ASSERT_EQ(truncate((dir / "big.bin").c_str(), (off_t)kMaxImageSize), 0);
    // No files and no messages are given: big.bin already lies in the directory, and the one
    // message is compared below.
    Case c{"image", base("", "[[files]]\nsource = \"big.bin\"\n"), {}, {}};
    std::vector<std::string> got = errors_of(dir, c);
    // Has to stop the test on failure, because the next line reads the first element.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "DIR/p.toml: [[files]]: the package image would be 1073742184 bytes; a 32-bit setup can hold at most "
                      "1073741824 (1 GiB) beside its read buffer: package fewer or smaller files");
}

// The two sizes are passed as plain numbers, so the edge is tested without building an image or a
// package. 100 bytes beside an image 100 short of the limit fill it exactly and are accepted; 101
// are one too many.
TEST(Limits, ImageAndPackageTogether)
{
    Diag diag;
    check_package_size("p.toml", kMaxImageAndPackage - 100, 100, diag);
    EXPECT_TRUE(diag.ok());
    check_package_size("p.toml", kMaxImageAndPackage - 100, 101, diag);
    // The same Diag serves both calls, and the first was seen to leave it clean, so this single
    // error comes from the second.
    ASSERT_EQ(diag.errors.size(), 1u);
    EXPECT_EQ(diag.errors[0], "p.toml: the package image (1073741724 bytes) and the compressed package (101 bytes) "
                              "together exceed 1073741824 bytes (1 GiB), which a 32-bit setup must hold at once: "
                              "package fewer or smaller files");
}
}  // namespace
}  // namespace quorvel
