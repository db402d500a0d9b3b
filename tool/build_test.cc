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
