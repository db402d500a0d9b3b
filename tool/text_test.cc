#include "tool/text.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Text, ConvertsToTheCodePage)
{
    struct Case {
        int code_page;
        const char *utf8;
        const char *bytes;  // nullptr: cannot be represented
        const char *bad;
    } cases[] = {
        {1252, "abc", "abc", ""},
        {1252, "\xE2\x82\xAC 5", "\x80 5", ""},        // the euro sign
        {1252, "Caf\xC3\xA9", "Caf\xE9", ""},          // é
        {1251, "\xD0\x96", "\xC6", ""},                // Cyrillic Zhe
        {1252, "\xD0\x96", nullptr, "\xD0\x96"},       // not in 1252
        {932, "\xE8\xA1\xA8", "\x95\x5C", ""},         // a Shift-JIS trail byte 0x5C
        {1252, "ok \xE6\x97\xA5", nullptr, "\xE6\x97\xA5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string bad;
        std::optional<std::string> got = to_code_page(c.utf8, c.code_page, &bad);
        if (c.bytes) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.bytes);
        } else {
            EXPECT_FALSE(got.has_value());
            EXPECT_EQ(bad, c.bad);
        }
    }
}

TEST(Text, InvalidUtf8IsRefused)
{
    std::string bad;
    EXPECT_FALSE(to_code_page("a\xFF", 1252, &bad).has_value());
    EXPECT_EQ(bad, "byte 255");
    EXPECT_FALSE(to_code_page("a\xC3", 1252, &bad).has_value());  // cut short
}

TEST(Text, BackToUtf8ReplacesUndefinedBytes)
{
    EXPECT_EQ(from_code_page("Caf\xE9", 1252), "Caf\xC3\xA9");
    EXPECT_EQ(from_code_page("a\x81" "b", 1252), "a\xEF\xBF\xBD" "b");  // 0x81 is undefined in 1252
}

TEST(Text, LineEndsBecomeCrLf)
{
    EXPECT_EQ(crlf_lines("a\nb\r\nc\rd\n"), "a\r\nb\r\nc\rd\r\n");
    EXPECT_EQ(crlf_lines(""), "");
}

TEST(Text, ClosestFindsTyposOnly)
{
    std::vector<std::string> names = {"build", "inspect", "verify", "extract", "log", "stream"};
    EXPECT_EQ(closest("biuld", names), "build");
    EXPECT_EQ(closest("inspet", names), "inspect");
    EXPECT_EQ(closest("lgo", names), "log");
    EXPECT_EQ(closest("xyzzy", names), "");
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
}

TEST(Text, CodePages)
{
    for (int cp : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258})
        EXPECT_TRUE(code_page_supported(cp)) << cp;
    for (int cp : {0, 437, 65001, 1259})
        EXPECT_FALSE(code_page_supported(cp)) << cp;
}

// Long texts in messages keep their head and tail; a character is never split.
TEST(Text, ShortenedCutsInTheMiddle)
{
    const struct {
        std::string text;
        std::size_t keep;
        std::string shown;
    } cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdefg", 6, "abc...efg"},
        {std::string(1 << 20, 'a') + "z", 4, "aa...az"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5, "\xC3\xA9...\xC3\xA9"},  // éééé: whole é only
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortened(c.text, c.keep), c.shown) << c.text.size();
}

}  // namespace
}  // namespace quorvel
