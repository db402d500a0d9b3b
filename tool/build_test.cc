// Building a setup program: nothing is written when the project is refused.
#include "tool/build.h"

#include <gtest/gtest.h>

#include "tool/project_cases.h"
#include "tool/test_support.h"

namespace quorvel {
namespace {

using test::TempDir;
using test::base;
using test::write_file;

TEST(Build, NothingIsWrittenOnAnError)
{
    TempDir dir;
    write_file(dir / "p.toml", base("", "[[files]]\nsource = \"nope\"\n"));
    write_file(dir / "old.exe", "old");
    BuildOptions o;
    o.project = dir / "p.toml";
    o.output = dir / "old.exe";
    Diag diag;
    BuildReport r;
    EXPECT_FALSE(build_setup(o, test::fake_stub(), &r, diag));
    EXPECT_EQ(test::read_bytes(dir / "old.exe"), std::vector<std::uint8_t>({'o', 'l', 'd'}));
    o.output = dir / "new.exe";
    EXPECT_FALSE(build_setup(o, test::fake_stub(), &r, diag));
    EXPECT_FALSE(std::filesystem::exists(dir / "new.exe"));
    std::size_t entries = 0;
    for (auto &e : std::filesystem::directory_iterator(dir.path()))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 2u);  // p.toml and old.exe: no temporary file left either
}

// The summary's "install directories of up to N bytes" is setup's own limit, read from the
// image that was written: the uninstall command alone allows 243 bytes, a longer file or a
// "<SetupPath>" value lowers it, a value without the token does not.
TEST(Build, TheInstallDirectoryLimitIsSetupsOwn)
{
    const std::string x60(60, 'x');
    const struct {
        std::string files;
        std::string more;
        unsigned limit;
    } cases[] = {
        { "[[files]]\nsource = \"a.txt\"\n", "", 243 },
        // installed as <60 x>\a.txt: its folder "<dir>\<60 x>" may have 247 bytes
        { "[[files]]\nsource = \"a.txt\"\nto = \"" + x60 + "\"\n", "", 247 - 61 },
        { "[[files]]\nsource = \"a.txt\"\n",
          "[[registry]]\nroot = \"HKLM\"\nkey = \"Software\\\\P\"\nname = \"Dir\"\nstring = \"<SetupPath>\\\\" + x60 + "\"\n",
          259 - (72 - 11) },
        { "[[files]]\nsource = \"a.txt\"\n",
          "[[registry]]\nroot = \"HKLM\"\nkey = \"Software\\\\P\"\nname = \"Dir\"\nstring = \"" + x60 + x60 + "\"\n",
          243 },
    };
    for (const auto &c : cases) {
        TempDir dir;
        write_file(dir / "a.txt", "abc");
        write_file(dir / "p.toml", base(c.more, c.files));
        BuildOptions o;
        o.project = dir / "p.toml";
        o.output = dir / "setup.exe";
        Diag diag;
        BuildReport r;
        ASSERT_TRUE(build_setup(o, test::fake_stub(), &r, diag)) << c.files << c.more
                                                                 << (diag.errors.empty() ? "" : diag.errors[0]);
        EXPECT_EQ(r.install_dir_limit, c.limit) << c.files << c.more;
        EXPECT_TRUE(diag.warnings.empty()) << diag.warnings[0];
    }
}

// A default directory that the package does not fit (the tool's own path checks allow it:
// Windows makes folders of 247 bytes only) is built, with a warning that names both figures.
TEST(Build, ADefaultDirectoryOverTheLimitIsWarnedOf)
{
    const std::string folder = "C:\\\\" + std::string(197, 'd');  // 200 bytes
    const std::string to = std::string(50, 't');                  // <dir>\<to> is 251 bytes
    for (int over = 0; over <= 1; over++) {
        TempDir dir;
        write_file(dir / "a.txt", "abc");
        write_file(dir / "p.toml", "[product]\nname = \"P\"\n[install]\nfolder = \"" + folder + "\"\n"
                                   "[[files]]\nsource = \"a.txt\"\nto = \"" + to.substr(0, 46 + over) + "\"\n");
        BuildOptions o;
        o.project = dir / "p.toml";
        o.output = dir / "setup.exe";
        Diag diag;
        BuildReport r;
        ASSERT_TRUE(build_setup(o, test::fake_stub(), &r, diag)) << (diag.errors.empty() ? "" : diag.errors[0]);
        EXPECT_EQ(r.install_dir_limit, 200u - over);
        if (!over) {
            EXPECT_TRUE(diag.warnings.empty()) << diag.warnings[0];
            continue;
        }
        ASSERT_EQ(diag.warnings.size(), 1u);
        EXPECT_EQ(diag.warnings[0],
                  (dir / "p.toml").string() + ":4: install.folder: the default install directory is 200 bytes long, but every file, "
                  "shortcut and value of the package fits only a directory of up to 199 bytes: setup would show "
                  "it with Next disabled; shorten install.folder or the longest installed paths");
    }
}

// The messages of building dir/p.toml into `output`, which must fail.
std::vector<std::string> failed_build(const TempDir &dir, const std::filesystem::path &output)
{
    BuildOptions o;
    o.project = dir / "p.toml";
    o.output = output;
    Diag diag;
    BuildReport r;
    EXPECT_FALSE(build_setup(o, test::fake_stub(), &r, diag));
    return diag.errors;
}

TEST(Build, AnOutputThatNamesAFolderIsRefusedBeforeTheProjectsOwnProblems)
{
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    write_file(dir / "p.toml", base());
    std::filesystem::create_directories(dir / "out");
    const std::string d = dir.path().string();
    struct {
        std::filesystem::path output;
        std::string message;
    } cases[] = {
        {dir / "out", d + "/out: is a folder; give the setup program's file name, such as -o " + d + "/out/setup.exe"},
        {d + "/new/", d + "/new/: is a folder; give the setup program's file name, such as -o " + d + "/new/setup.exe"},
        {dir / "a.txt/setup.exe", d + "/a.txt/setup.exe: " + d +
                                      "/a.txt is a file, so no folder of that name can hold the setup program; give "
                                      "another path"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output.string());
        EXPECT_EQ(failed_build(dir, c.output), std::vector<std::string>{c.message});
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    // The project's own problems follow the output's.
    write_file(dir / "p.toml", base("", "[[files]]\nsource = \"nope\"\n"));
    std::vector<std::string> errors = failed_build(dir, dir / "out");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind(d + "/out: is a folder", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind(d + "/p.toml:6: files[1].source: ", 0), 0u) << errors[1];
}

}  // namespace
}  // namespace quorvel
