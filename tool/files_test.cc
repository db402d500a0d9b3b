// Whole-file reads and all-or-nothing writes, and their messages.
#include "tool/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tool/test_support.h"

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// With and without the bytes forced to disk before the rename.
TEST(Files, WriteReplacesWholeAndReadGivesItBack)
{
    for (bool to_disk : {true, false}) {
        // A fresh folder for each pass, so the count of files below starts from nothing.
        test::TempDir dir;
        // The zero byte shows that the length decides what is written, not a terminator. Five
        // bytes over the twelve of "old contents" would also expose a leftover tail.
        const Bytes data = {'n', 'e', 'w', 0, 1};
        test::write_file(dir / "f", "old contents");
        std::string why;
        ASSERT_TRUE(write_file_atomic(dir / "f", data.data(), data.size(), true, &why, to_disk)) << why;
        Bytes back;
        ASSERT_TRUE(read_file(dir / "f", &back, &why)) << why;
        EXPECT_EQ(back, data) << to_disk;
        struct stat st;
        ASSERT_EQ(stat((dir / "f").c_str(), &st), 0);
        // The temporary file starts without execute permission, so this bit shows that the
        // executable argument took effect.
        EXPECT_TRUE(st.st_mode & S_IXUSR) << to_disk;
        std::size_t entries = 0;
        // The iterator also lists dot files, so a leftover temporary file would make the count 2.
        for (auto &e : std::filesystem::directory_iterator(dir.path()))
            entries += e.is_regular_file();
        EXPECT_EQ(entries, 1u) << to_disk;  // no temporary file left beside it
    }
}

TEST(Files, RefusalsNameTheFile)
{
    test::TempDir dir;
    Bytes out;
    std::string why;
    EXPECT_FALSE(read_file(dir.path(), &out, &why));
    EXPECT_EQ(why, dir.path().string() + ": is a folder, not a file");
    EXPECT_FALSE(read_file(dir / "none", &out, &why));
    EXPECT_EQ(why, (dir / "none").string() + ": cannot be opened (No such file or directory); check the name");
    const std::uint8_t b = 0;
    EXPECT_FALSE(write_file_atomic(dir / "no/such/folder/f", &b, 1, false, &why));
    // rfind from position 0 tests for a prefix, which leaves the advice after the reason free to
    // change.
    EXPECT_EQ(why.rfind((dir / "no/such/folder/f").string() + ": cannot be written (No such file or directory)", 0), 0u)
        << why;
}

}  // namespace
}  // namespace quorvel
