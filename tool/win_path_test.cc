/*
 * Checks the path rules through split_relative_path, with join_backslash turning the parts back
 * into one string to compare. check_name_part and the device names are reached only through the
 * splitter, so the table also fixes which reason wins. Case folding has a test of its own, as
 * paths keep their case when split.
 */
#include "tool/win_path.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(WinPath, RelativePaths)
{
    // The entries near a boundary matter most: "com0" and "console" must stay allowed beside
    // "LPT9" and "con". The literal "a\x01" "b" is in two pieces because a hex escape would take
    // the b as another digit.
    struct Case {
        const char *path;
        bool allow_empty;
        const char *joined;  // nullptr: refused
        const char *why;
    } cases[] = {
        {"bin", false, "bin", ""},
        {"bin/tools\\x.exe", false, "bin\\tools\\x.exe", ""},
        {"bin/", true, "bin", ""},
        {"", true, "", ""},
        {"", false, nullptr, "is empty"},
        {"/bin", true, nullptr, "is absolute"},
        {"\\bin", true, nullptr, "is absolute"},
        {"C:bin", true, nullptr, "carries a drive"},
        {"c:\\bin", true, nullptr, "carries a drive"},
        {"a/../b", true, nullptr, "holds \"..\""},
        {"./a", true, nullptr, "holds \".\""},
        {"a//b", true, nullptr, "holds an empty folder name"},
        {"a|b", true, nullptr, "holds the character |, which Windows file names cannot hold"},
        {"a?", true, nullptr, "holds the character ?, which Windows file names cannot hold"},
        {"a/x:y", true, nullptr, "holds the character :, which Windows file names cannot hold"},
        {"a\tb", true, nullptr, "holds a control character, which Windows file names cannot hold (in double quotes a"
                                " backslash before b, t, n, f or r makes one: write each backslash of a path twice,"
                                " or put the path in single quotes)"},
        {"a\x01" "b", true, nullptr, "holds a control character, which Windows file names cannot hold"},
        {"dir./a", true, nullptr, "has the name \"dir.\" ending in a dot or a space, which Windows drops"},
        {"a /b", true, nullptr, "has the name \"a \" ending in a dot or a space, which Windows drops"},
        {"con", true, nullptr, "uses the device name \"con\""},
        {"docs/NUL.txt", true, nullptr, "uses the device name \"NUL.txt\""},
        {"LPT9", true, nullptr, "uses the device name \"LPT9\""},
        {"com0", true, "com0", ""},
        {"console", true, "console", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> parts;
        std::string why;
        bool ok = split_relative_path(c.path, c.allow_empty, &parts, &why);
        EXPECT_EQ(ok, c.joined != nullptr);
        // The reason is compared only for refused paths, and the parts only for accepted ones, as
        // a refusal can leave some parts behind.
        if (c.joined)
            EXPECT_EQ(join_backslash(parts), c.joined);
        else
            EXPECT_EQ(why, c.why);
    }
}

TEST(WinPath, FoldCaseIsAsciiOnly)
{
    EXPECT_EQ(fold_case("Bin\\Tool.EXE"), "bin\\tool.exe");
    // A lone byte above 0x7F must come back unchanged, whatever letter a code page gives it.
    EXPECT_EQ(fold_case("\xC9"), "\xC9");
}

}  // namespace
}  // namespace quorvel
