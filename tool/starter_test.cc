/*
 * Runs write_starter against real temporary folders, from both sides. One test takes a generated
 * project through build_setup and reads the finished program back with read_package_info, so the
 * project text, the pictures and the builder have to agree. The other passes in a folder and names
 * that must be refused, and checks that the disk is left as it was. Every call gets a folder of
 * its own, because write_starter takes only a missing or empty one.
 */
#include "tool/starter.h"

#include <gtest/gtest.h>

#include "tool/build.h"
#include "tool/container.h"
#include "tool/inspect.h"
#include "tool/test_support.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The starter builds as it stands, with the setup program the tool ships, and what it
// builds holds what its project says.
TEST(Starter, BuildsAsItStands)
{
    for (std::string name : {"", "Acme's Tool & Co"}) {
        // Made anew in each pass: both names use the same subfolder, and the second would be
        // refused if the files of the first were still there.
        test::TempDir tmp;
        fs::path dir = tmp / "Hello World";
        std::vector<fs::path> written;
        std::string why;
        ASSERT_TRUE(write_starter(dir, name, &written, &why)) << why;
        EXPECT_EQ(written.size(), 5u);
        BuildOptions o;
        o.project = dir / "quorvel.toml";
        o.output = dir / "build" / "setup.exe";
        BuildReport report;
        Diag diag;
        ASSERT_TRUE(build_setup(o, test::read_bytes(QV_SETUP_EXE), &report, diag))
            << (diag.errors.empty() ? "" : diag.errors.front());
        EXPECT_TRUE(diag.warnings.empty()) << diag.warnings.front();
        PackageInfo info;
        ASSERT_TRUE(read_package_info(test::read_bytes(o.output), 1252, &info, &why)) << why;
        // With no name given, the product takes the last part of dir, so the package must say
        // Hello World.
        std::string product = name.empty() ? "Hello World" : name;
        EXPECT_EQ(info.product, product);
        EXPECT_EQ(info.folder, "{ProgramFiles}\\" + product);
        EXPECT_TRUE(info.splash.present && info.banner.present);
        EXPECT_FALSE(info.licence.empty());
        ASSERT_EQ(info.files.size(), 1u);
        EXPECT_EQ(info.files[0].path, "readme.txt");
        EXPECT_EQ(info.shortcuts.size(), 2u);
    }
}

TEST(Starter, RefusesAFolderInUseAndNamesThatCannotNameAFolder)
{
    test::TempDir tmp;
    test::write_file(tmp / "used/notes.txt", "mine");
    struct Case {
        // error is searched for inside the reason and need not be all of it; the first case begins
        // with a space because the text before it is left out.
        std::string dir, name, error;
    } cases[] = {
        {"used", "", " already exists and is not an empty folder; quorvel new writes a new project only"},
        {"a", "Acme: Tool", "the product name \"Acme: Tool\" holds the character :, which Windows file names cannot hold; it also "
                          "names the install folder and the Start Menu group (give --name)"},
        {"b", "Acme\\Tool", "the product name \"Acme\\Tool\" holds the character \\, which Windows file names cannot hold; it "
                          "also names the install folder and the Start Menu group (give --name)"},
        {"c", "\xe6\x97\xa5\xe6\x9c\xac", "the product name \"\xe6\x97\xa5\xe6\x9c\xac\" is not text of code page "
                                          "1252 (give --name)"},
        {"d", std::string(139, 'x'), "the product name must be 1 to 138 bytes (give --name)"},
    };
    for (const Case &c : cases) {
        std::vector<fs::path> written;
        std::string why;
        EXPECT_FALSE(write_starter(tmp / c.dir, c.name, &written, &why)) << c.dir;
        EXPECT_NE(why.find(c.error), std::string::npos) << why;
        EXPECT_TRUE(written.empty());
        // Only the folder that was there before may exist now: a refused name must not leave even
        // an empty project folder behind.
        EXPECT_EQ(fs::exists(tmp / c.dir), c.dir == "used") << c.dir;
    }
    EXPECT_EQ(test::read_bytes(tmp / "used/notes.txt").size(), 4u);

    // The longest name the project file takes is taken.
    std::vector<fs::path> written;
    // Together with the 139 bytes refused in case d, this pins both sides of the limit.
    std::string why;
    EXPECT_TRUE(write_starter(tmp / "e", std::string(138, 'x'), &written, &why)) << why;
}

}  // namespace
}  // namespace quorvel
