// The reading commands run as a user runs them: verify, inspect and extract on the demo
// product and on crafted packages, and what each says of a file that is not theirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/package.h"
#include "lz.h"
#include "tool/blackbox_support.h"
#include "tool/container.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

using namespace test;  // the tool, its inputs and the shell (blackbox_support.h)

// Takes verify through an intact setup program, one with a single bit changed, and one cut off
// where its package would start.
TEST(BlackBox, VerifyAcceptsTheDemoAndNamesDamage)
{
    TempDir dir;
    build_demo(dir / "d.exe");
    std::string out, err;
    EXPECT_EQ(run(kTool + " verify " + q(dir / "d.exe"), &out, &err), 0) << err;
    // The CRC itself is left out of the check, so the demo may change without touching this test.
    EXPECT_NE(out.find(": ok (CRC-32 "), std::string::npos) << out;

    Bytes bytes = test::read_bytes(dir / "d.exe");
    // Half the file plus half the stub is the middle of the package: with a stub of 100 bytes and
    // a file of 300 it gives 150 + 50 = 200, midway between 100 and 300. One flipped bit is
    // enough, since CRC-32 catches each single-bit change.
    bytes[bytes.size() / 2 + STUB_SIZE / 2] ^= 0x10;
    test::write_bytes(dir / "bad.exe", bytes);
    EXPECT_EQ(run(kTool + " verify " + q(dir / "bad.exe"), &out, &err), 1);
    EXPECT_NE(err.find("CRC-32 mismatch (stored "), std::string::npos) << err;

    // Keeps the stub and no byte of the package.
    test::write_bytes(dir / "short.exe", Bytes(bytes.begin(), bytes.begin() + STUB_SIZE));
    EXPECT_EQ(run(kTool + " verify " + q(dir / "short.exe"), &out, &err), 1);
    EXPECT_NE(err.find("too short to hold a package"), std::string::npos) << err;
}

TEST(BlackBox, InspectShowsEverySection)
{
    TempDir dir;
    build_demo(dir / "d.exe");
    std::string out, err;
    ASSERT_EQ(run(kTool + " inspect " + q(dir / "d.exe"), &out, &err), 0) << err;
    // Each text is looked for on its own, so their order is not checked. Several stop just before
    // a size or a count of bytes that varies with the demo's content; those that end in a line
    // break pin the rest of their line.
    for (const char *want : {"  splash        240 x 135, ", "  banner        492 x 60, ", "right (x 0)",
                             "  product       \"Quorvel Demo\"", "  folder        \"{ProgramFiles}\\Quorvel Demo\"",
                             "  systems       all", "files (7, ", "  docs\\guide\\first-steps.txt\n",
                             "shortcuts (8)\n  group        Quorvel Demo\n  programs     bin\\demo.cmd\n",
                             "  programs     Uninstall.exe\n",
                             "  HKLM\\Software\\Quorvel Demo  \"InstallDir\" = \"<SetupPath>\"\n",
                             "  HKCU\\Software\\Classes\\.qvdemo  (key only)\n",
                             "\"EstimatedSize\" = dword ", "  restart       no (flag 0)\n"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    ASSERT_EQ(run(kTool + " inspect --json " + q(dir / "d.exe"), &out, &err), 0) << err;
    ordered_json doc = parse_document(out);
    // Fatal, because the lookups below go by key and need an object.
    ASSERT_TRUE(doc.is_object()) << out;
    EXPECT_EQ(doc["product"], "Quorvel Demo");
    EXPECT_TRUE(has_element(doc["files"], {{"path", "docs\\manual.txt"}})) << out;
    EXPECT_TRUE(has_element(doc["shortcuts"], {{"kind", "quicklaunch"}})) << out;
    EXPECT_TRUE(has_element(doc["registry"], {{"root", "HKCU"}, {"key", "Software\\Classes\\.qvdemo"}, {"type", "key only"}}))
        << out;
    // The text output has "no (flag 0)" for the same field.
    EXPECT_EQ(doc["restart"], false);
}

TEST(BlackBox, InspectPreviewsTheLicenceFromItsFirstLineOfText)
{
    struct Case {
        // The preview is the first line with text in it: empty lines, a lone carriage return and
        // lines of blanks are passed over, while the indent of the chosen line stays. The dots
        // appear only when more text follows, so the line breaks after "Only line" add none.
        const char *licence, *preview;
    } cases[] = {
        {"Terms\n\nMore", "\"Terms ...\""},
        {"\n\r\n  \t\nTerms of use\nMore", "\"Terms of use ...\""},
        {"\n\nOnly line\n\n", "\"Only line\""},
        {"  indented\n", "\"  indented\""},
    };
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    test::write_file(dir / "p.toml", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n[texts]\n"
                                     "licence_file = \"l.txt\"\n[[files]]\nsource = \"a.txt\"\n");
    for (const Case &c : cases) {
        // Only the licence changes from case to case; the project stays and s.exe is built anew
        // over the last one.
        test::write_file(dir / "l.txt", c.licence);
        std::string out, err;
        ASSERT_EQ(run(kTool + " build " + q(dir / "p.toml") + " -o " + q(dir / "s.exe"), &out, &err), 0) << err;
        ASSERT_EQ(run(kTool + " inspect " + q(dir / "s.exe"), &out, &err), 0) << err;
        // The text before the preview and the line break after it pin both ends, so dots too many
        // or too few would fail.
        EXPECT_NE(out.find(std::string(" bytes: ") + c.preview + "\n"), std::string::npos) << c.licence << "\n" << out;
    }
}

TEST(BlackBox, ExtractWritesThePackagedFiles)
{
    TempDir dir;
    build_demo(dir / "d.exe");
    std::string out, err;
    ASSERT_EQ(run(kTool + " extract " + q(dir / "d.exe") + " -d " + q(dir / "x"), &out, &err), 0) << err;
    std::size_t n = 0;
    // Walks the source folder and not the extracted one, so a file that extract left out fails
    // here as well as one with wrong bytes.
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(fs::path(QV_DEMO_SRC) / "payload")) {
        if (!e.is_regular_file())
            continue;
        fs::path rel = e.path().lexically_relative(fs::path(QV_DEMO_SRC) / "payload");
        EXPECT_EQ(test::read_bytes(dir / "x" / rel), test::read_bytes(e.path())) << rel;
        n++;
    }
    // The licence lies beside the payload folder in the demo's source but is packaged under docs,
    // so the walk above does not meet it.
    EXPECT_EQ(test::read_bytes(dir / "x/docs/licence.txt"), test::read_bytes(fs::path(QV_DEMO_SRC) / "licence.txt"));
    // The licence is the seventh file, on top of those the walk counted.
    EXPECT_EQ(n + 1, 7u);
}

// A package whose file record tries to leave the target folder.
Bytes setup_with_path(const std::string &path)
{
    // Lays out a package by hand with two file records: ok.txt with two bytes, then the given path
    // with one. The harmless record comes first so that a test can tell whether something was
    // written before the second path was refused.
    Bytes b(8, 0);
    b.push_back(1);
    b.insert(b.end(), 12, 0);
    // Each string ends in a zero byte, and ok.txt is last because its record goes on with the size
    // below. The literal "\x41" stands apart from "C:" since C is a hex digit and would be drawn
    // into the escape.
    for (const std::string &s : {std::string("T"), std::string("P"), std::string(), std::string(),
                                 std::string("\x41" "C:\\P"), std::string("ok.txt")}) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    // The size of ok.txt in four bytes, lowest first, and then its two bytes.
    Bytes rest = {2, 0, 0, 0, 'o', 'k'};
    b.insert(b.end(), rest.begin(), rest.end());
    b.insert(b.end(), path.begin(), path.end());
    b.push_back(0);
    // The end of the second record, a size of 1 and the byte x, and then what follows the file
    // records.
    Bytes tail = {1, 0, 0, 0, 'x', 0, 0, 'O', 'K', 0, 0};
    b.insert(b.end(), tail.begin(), tail.end());
    // The length before compression goes along with the compressed bytes.
    return make_setup(test::fake_stub(), (std::uint32_t)b.size(), lz::compress(b.data(), b.size()));
}

// Tries paths that climb out, start at a root or a drive, or have an empty part. Then it tries a
// plain path whose folder is a link to elsewhere.
TEST(BlackBox, ExtractRefusesPathsThatLeaveTheFolder)
{
    // The second path goes down one folder and up two, so a test of the first part alone would
    // pass it. The last one, a\\b once C++ has read it, has nothing between its separators.
    for (const char *path : {"..\\evil.txt", "sub\\..\\..\\evil.txt", "\\evil.txt", "C:\\evil.txt", "a\\\\b"}) {
        SCOPED_TRACE(path);
        TempDir dir;
        test::write_bytes(dir / "s.exe", setup_with_path(path));
        std::string out, err;
        // The target lies two folders deep, so a file that climbed out by one level would land in
        // x, still inside the temporary folder where the checks below can see it.
        EXPECT_EQ(run(kTool + " extract " + q(dir / "s.exe") + " -d " + q(dir / "x/y"), &out, &err), 1);
        EXPECT_NE(err.find("nothing was written"), std::string::npos) << err;
        // The good record comes first in the package, so its absence shows that the paths are
        // checked before anything is written.
        EXPECT_FALSE(fs::exists(dir / "x/y/ok.txt"));
        EXPECT_FALSE(fs::exists(dir / "x/evil.txt"));
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    }
    // A link inside the target folder is not followed out of it.
    TempDir dir;
    test::write_bytes(dir / "s.exe", setup_with_path("sub\\f.txt"));
    fs::create_directories(dir / "x");
    fs::create_directories(dir / "outside");
    // The path sub\f.txt is harmless as text; only the link on disk would lead it to the outside
    // folder.
    fs::create_directory_symlink(dir / "outside", dir / "x/sub");
    std::string out, err;
    EXPECT_EQ(run(kTool + " extract " + q(dir / "s.exe") + " -d " + q(dir / "x"), &out, &err), 1);
    EXPECT_FALSE(fs::exists(dir / "outside/f.txt"));
}

// 31 bytes of package with a valid CRC-32 that unpack to one file record whose path is
// a million "a\" folders deep (2,000,001 bytes).
const char kDeepPathPackage[] = "1352f731a5841e0000a60143019411dc0a615c02fdd5757ff47078e11d8000";

// Two digits make one byte, so "1352" gives 0x13 and 0x52. A last digit without a partner is
// dropped.
Bytes from_hex(const std::string &hex)
{
    Bytes b;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        b.push_back((std::uint8_t)std::stoi(hex.substr(i, 2), nullptr, 16));
    return b;
}

TEST(BlackBox, APathSetupCouldNeverCreateIsRefusedWithItsReason)
{
    TempDir dir;
    Bytes setup = test::read_bytes(QV_SETUP_EXE);
    Bytes package = from_hex(kDeepPathPackage);
    // The package is appended straight to the setup program, the way a built setup file carries
    // it.
    setup.insert(setup.end(), package.begin(), package.end());
    test::write_bytes(dir / "deep.exe", setup);
    for (const char *command : {"verify", "inspect", "extract"}) {
        SCOPED_TRACE(command);
        std::string out, err;
        // Only extract takes a target folder, and it needs one.
        std::string extra = std::string(command) == "extract" ? " -d " + q(dir / "x") : "";
        EXPECT_EQ(run(kTool + " " + command + " " + q(dir / "deep.exe") + extra, &out, &err), 1);
        EXPECT_NE(err.find("the file path \"a\\a\\a"), std::string::npos) << err;
        EXPECT_NE(err.find("is 2000001 bytes long; setup could never create it"), std::string::npos) << err;
        // The path is two million characters long, so this holds the message to a shortened quote
        // of it.
        EXPECT_LT(err.size(), 400u);
        EXPECT_FALSE(fs::exists(dir / "x"));
    }
}

// A refusal half-way through the files (here the second packaged path runs through the
// first, which is a file) takes back every folder and file the extraction made.
// A refusal half-way through the files (here the second packaged path runs through the
// first, which is a file) takes back every folder and file the extraction made.
TEST(BlackBox, ExtractThatFailsLeavesNothingBehind)
{
    TempDir dir;
    // The first record makes ok.txt a file, and the second then needs a folder of that name, so
    // the failure can only come once something has been written.
    test::write_bytes(dir / "s.exe", setup_with_path("ok.txt\\inner.txt"));
    std::string out, err;
    EXPECT_EQ(run(kTool + " extract " + q(dir / "s.exe") + " -d " + q(dir / "x/y"), &out, &err), 1);
    EXPECT_NE(err.find("exists and is no folder"), std::string::npos) << err;
    // Neither x nor y was there before, so both have to go and not just the target folder itself.
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_EQ(out, "");
    // A target folder that was there before stays, and so does what it held.
    fs::create_directories(dir / "x");
    test::write_bytes(dir / "x/mine.txt", {1});
    EXPECT_EQ(run(kTool + " extract " + q(dir / "s.exe") + " -d " + q(dir / "x"), &out, &err), 1);
    // Exactly one entry is left: ok.txt was taken back and mine.txt was not touched.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "x"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(dir / "x/mine.txt"));
}

// Gives each command a file of the wrong kind and expects it to say what the file is and, for
// Quorvel's own programs, which command reads it.
TEST(BlackBox, TheReadingCommandsSayWhatAFileIs)
{
    TempDir dir;
    build_demo(dir / "setup.exe");
    Bytes uninstaller;
    ASSERT_NO_FATAL_FAILURE(make_installed_uninstaller(&uninstaller));
    test::write_bytes(dir / "Uninstall.exe", uninstaller);
    // Longer than an uninstaller, so the message has to come from what the file holds and not from
    // its length.
    test::write_file(dir / "notes.txt", std::string(30000, 'n'));
    std::string out, err;
    const std::string setup = (dir / "setup.exe").string(), uninstall = (dir / "Uninstall.exe").string();
    EXPECT_EQ(run(kTool + " log " + q(setup), &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "quorvel: " + setup + ": is a Quorvel setup program, not an installed Uninstall.exe; run `quorvel "
                   "inspect`\n");
    EXPECT_EQ(run(kTool + " log " + q(dir / "notes.txt"), &out, &err), 1);
    EXPECT_EQ(err, "quorvel: " + (dir / "notes.txt").string() + ": is not an installed Quorvel Uninstall.exe: it is not "
                   "a Windows program\n");
    const std::string not_setup = ": is an installed Quorvel Uninstall.exe, not a setup program; run `quorvel log`\n";
    EXPECT_EQ(run(kTool + " verify " + q(uninstall), &out, &err), 1);
    // Here verify starts with the path alone, while inspect and extract put "quorvel: " before it.
    EXPECT_EQ(err, uninstall + not_setup);
    EXPECT_EQ(run(kTool + " inspect " + q(uninstall), &out, &err), 1);
    EXPECT_EQ(err, "quorvel: " + uninstall + not_setup);
    EXPECT_EQ(run(kTool + " extract " + q(uninstall) + " -d " + q(dir / "x"), &out, &err), 1);
    EXPECT_EQ(err, "quorvel: " + uninstall + not_setup);
    // The refusal comes before the target folder is made.
    EXPECT_FALSE(fs::exists(dir / "x"));
}

}  // namespace
}  // namespace quorvel
