// quorvel build run as a user runs it: the same bytes every time, the summary, the
// refusals that write nothing, the product's icon, the demo's pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/package.h"
#include "tool/blackbox_support.h"
#include "tool/icon.h"
#include "tool/sha256.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

using namespace test;  // the tool, its inputs and the shell (blackbox_support.h)

// A project of one file, x, and no icon: the sixth line names the file.
const char kOneFileProject[] = "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"x\"\n";

// Takes the 64 hex digits that follow the label, which is 9 characters long with its three spaces.
// A summary without the label gives an empty string, so a caller that compares two results must
// first check that one was found.
std::string summary_sha(const std::string &summary)
{
    std::size_t at = summary.find("sha256   ");
    return at == std::string::npos ? "" : summary.substr(at + 9, 64);
}

TEST(BlackBox, TwoBuildsOfTheDemoAreIdentical)
{
    TempDir dir;
    std::string a = build_demo(dir / "a.exe"), b = build_demo(dir / "b.exe");
    // Checked before the comparison: two summaries without a hash would give two empty strings,
    // which are equal.
    ASSERT_EQ(summary_sha(a).size(), 64u) << a;
    EXPECT_EQ(summary_sha(a), summary_sha(b));
    Bytes fa = test::read_bytes(dir / "a.exe");
    // The two builds went to different names, so this also shows that the name of the output does
    // not reach its bytes. The hash is then worked out again from the file, so the summary cannot
    // agree with itself alone.
    EXPECT_EQ(fa, test::read_bytes(dir / "b.exe"));
    EXPECT_EQ(sha256_hex(fa), summary_sha(a));
    EXPECT_NE(a.find("  files    7\n"), std::string::npos) << a;
    EXPECT_EQ(fa.size() % 8, 0u);
}

// Takes --stub through its three outcomes: a program of the wrong length is refused, one of the
// right length but without a PE header is refused when an icon has to go into it, and the same one
// is accepted when the project names no icon.
TEST(BlackBox, StubOption)
{
    TempDir dir;
    test::write_bytes(dir / "small.exe", Bytes(1000, 'M'));
    std::string out, err;
    EXPECT_EQ(run(kTool + " build " + q(QV_DEMO_PROJECT) + " -o " + q(dir / "o.exe") + " --stub " + q(dir / "small.exe"),
                  &out, &err),
              1);
    EXPECT_EQ(err, "quorvel: " + (dir / "small.exe").string() + " is 1000 bytes long; the package format needs a setup "
                   "program of exactly " + std::to_string(STUB_SIZE) + " bytes: use the build/win/setup.exe of this version\n");
    EXPECT_FALSE(fs::exists(dir / "o.exe"));
    test::write_bytes(dir / "fake.exe", test::fake_stub());
    // The demo wears its own icon, which only a setup program with Quorvel's icon resource
    // can take.
    EXPECT_EQ(run(kTool + " build " + q(QV_DEMO_PROJECT) + " -o " + q(dir / "o.exe") + " -1 --stub " + q(dir / "fake.exe"),
                  &out, &err),
              1);
    EXPECT_NE(err.find("product.setup_icon: it has no PE header; build with the setup program that this tool carries"),
              std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(dir / "o.exe"));
    // Without a product icon, the stub given is taken byte for byte.
    test::write_file(dir / "p.toml", kOneFileProject);
    // The project names its source as x, relative to its own folder, so the payload has to lie
    // beside p.toml.
    test::write_file(dir / "x", "payload");
    EXPECT_EQ(run(kTool + " build " + q(dir / "p.toml") + " -o " + q(dir / "o.exe") + " -1 --stub " + q(dir / "fake.exe"),
                  &out, &err),
              0)
        << err;
    Bytes o = test::read_bytes(dir / "o.exe");
    // Must hold before the next line, which forms an iterator STUB_SIZE bytes into the file.
    ASSERT_GE(o.size(), (std::size_t)STUB_SIZE);
    EXPECT_EQ(Bytes(o.begin(), o.begin() + STUB_SIZE), test::fake_stub());
    // The stub has no PE header, yet verify accepts the file: it is the package behind the stub
    // that counts here.
    EXPECT_EQ(run(kTool + " verify " + q(dir / "o.exe"), &out, &err), 0) << err;
}

// setup.exe wears the product's icon when the project names one: inspect tells whose icon
// it is, and extract --icon gives it back as an .ico of both sizes.
TEST(BlackBox, TheProductsIconOnSetup)
{
    TempDir dir;
    build_demo(dir / "setup.exe");
    test::write_file(dir / "p.toml", kOneFileProject);
    test::write_file(dir / "x", "payload");
    std::string out, err;
    // Fatal, because the loop below reads plain.exe.
    ASSERT_EQ(run(kTool + " build " + q(dir / "p.toml") + " -o " + q(dir / "plain.exe"), &out, &err), 0) << err;
    // The same check on both files: the demo names an icon, the project of one file does not. The
    // line breaks at both ends of the wanted text pin the whole line, so words added after the
    // owner would fail.
    for (auto [file, whose] : {std::pair<const char *, const char *>{"setup.exe", "the product's"}, {"plain.exe", "Quorvel's"}}) {
        ASSERT_EQ(run(kTool + " inspect " + q(dir / file), &out, &err), 0) << err;
        EXPECT_NE(out.find(std::string("\n  icon          ") + whose + "\n"), std::string::npos) << out;
    }
    ASSERT_EQ(run(kTool + " inspect --json " + q(dir / "setup.exe"), &out, &err), 0) << err;
    // JSON has the bare word product where the text output says "the product's".
    EXPECT_EQ(parse_document(out)["package"]["icon"], "product");

    ASSERT_EQ(run(kTool + " extract " + q(dir / "setup.exe") + " --icon " + q(dir / "setup.ico"), &out, &err), 0) << err;
    std::vector<Rgba> images;
    std::string why;
    // The extracted file goes back through the tool's own icon reader, so it must be a valid
    // source icon and not merely exist. The images are expected smallest first, and their count is
    // asserted before they are indexed.
    ASSERT_TRUE(read_icon_source(test::read_bytes(dir / "setup.ico"), &images, &why)) << why;
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(images[1].width, 32);
    // Without -d or --icon there is nothing to write: a mistake in the command line, which exits
    // with 2, where a refused project or file in these tests exits with 1.
    EXPECT_EQ(run(kTool + " extract " + q(dir / "setup.exe"), &out, &err), 2);
    EXPECT_EQ(err, "quorvel: extract needs -d DIR (the packaged files), --icon FILE (setup's icon), or both\n");
}

TEST(BlackBox, AFailedBuildWritesNothing)
{
    TempDir dir;
    // The file x that the project names is left out on purpose. The message points at the sixth
    // line, where source stands, and files[1] shows that entries are counted from 1.
    test::write_file(dir / "p.toml", kOneFileProject);
    std::string out, err;
    EXPECT_EQ(run(kTool + " build " + q(dir / "p.toml") + " -o " + q(dir / "o.exe"), &out, &err), 1);
    EXPECT_EQ(err, "error: " + (dir / "p.toml").string() + ":6: files[1].source: " + (dir / "x").string() +
                       " does not exist; check the path (it is relative to the folder of " + (dir / "p.toml").string() +
                       ")\nquorvel: " + (dir / "o.exe").string() + " was not written\n");
    EXPECT_FALSE(fs::exists(dir / "o.exe"));
}

TEST(BlackBox, AGroupOfTwoLevelsIsRefused)
{
    TempDir dir;
    test::write_file(dir / "a.txt", "a");
    // Two layers of escapes: the C++ text puts Acme\\Tool into the TOML file, and TOML reads that
    // as Acme\Tool, the form the message quotes. The group key is the eighth line of the project.
    test::write_file(dir / "p.toml", "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\n"
                                     "source = \"a.txt\"\n[shortcuts]\ngroup = \"Acme\\\\Tool\"\nprograms = [\"a.txt\"]\n");
    std::string out, err;
    EXPECT_EQ(run(kTool + " build " + q(dir / "p.toml") + " -o " + q(dir / "o.exe"), &out, &err), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "error: " + (dir / "p.toml").string() + ":8: shortcuts.group: \"Acme\\Tool\" has more than one"
                   " folder level; setup creates only the group folder itself, not its parents: give one folder name,"
                   " such as \"Acme Tool\"\nquorvel: " + (dir / "o.exe").string() + " was not written\n");
    EXPECT_FALSE(fs::exists(dir / "o.exe"));
}

TEST(BlackBox, TheDemoPicturesAreWhatTheProgramDraws)
{
    TempDir dir;
    // The drawing program's icon is looked for in payload, so that folder is made before it runs.
    fs::create_directories(dir / "payload");
    std::string out, err;
    ASSERT_EQ(run(std::string(QV_DRAW_DEMO) + " " + q(dir.path()), &out, &err), 0) << err;
    // Compared byte for byte with the pictures in the demo's source folder, so a change to the
    // drawing program needs those pictures drawn again.
    for (const char *f : {"splash.bmp", "banner.bmp", "payload/demo.ico"})
        EXPECT_EQ(test::read_bytes(dir / f), test::read_bytes(fs::path(QV_DEMO_SRC) / f)) << f;
}

}  // namespace
}  // namespace quorvel
