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
}  // namespace
}  // namespace quorvel
