/*
 * Checks the text helpers against tables of inputs with exact expected output, so a change of
 * wording in a message has to be made here too. The conversion tests drive to_code_page, which
 * tests the whole input as UTF-8 before it converts a single character. Its `bad` output is
 * therefore either a description of broken bytes or just the one character that the code page
 * lacks, and both forms are covered. The tests can run in any order: the converters they share
 * within a thread are reset before each use.
 */
#include "tool/text.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(Text, ConvertsToTheCodePage)
{
    // `bad` is compared only in rows whose `bytes` is nullptr; in the others it is a placeholder.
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

// Compares whole messages, with the guess at their end: FF and C3 are both letters in 1252, so the
// bytes pass as text of that code page.
TEST(Text, InvalidUtf8IsRefused)
{
    std::string bad;
    EXPECT_FALSE(to_code_page("a\xFF", 1252, &bad).has_value());
    EXPECT_EQ(bad, "byte offset 1: FF, a byte that never occurs in UTF-8; it looks like code page 1252 text");
    EXPECT_FALSE(to_code_page("a\xC3", 1252, &bad).has_value());  // cut short
    EXPECT_EQ(bad, "byte offset 1: C3, a sequence cut short; it looks like code page 1252 text");
}

TEST(Text, EveryInvalidSequenceIsInvalidUtf8WithItsOffsetAndValue)
{
    // Each of these once passed the lead-byte check and was blamed on the code page.
    struct Case {
        // F4 90 80 80 decodes to 0x110000, one past the last code point; C0 AF and E0 80 AF both
        // decode to 0x2F, which fits in one byte. In the first row 28 is no continuation byte, so
        // the error covers C3 alone.
        std::string text, bad;
    } cases[] = {
        {"x\xC3\x28", "byte offset 1: C3, a sequence cut short"},
        {"\xED\xA0\x80", "byte offset 0: ED A0 80, a UTF-16 surrogate"},
        {"ab\xF4\x90\x80\x80", "byte offset 2: F4 90 80 80, a value above U+10FFFF"},
        {"\xC0\xAF", "byte offset 0: C0 AF, an overlong encoding"},
        {"\xE0\x80\xAF", "byte offset 0: E0 80 AF, an overlong encoding"},
        {"\x90", "byte offset 0: 90, a continuation byte without a lead byte"},
        {"\xE2\x82", "byte offset 0: E2 82, a sequence cut short"},
        {"ok\nline \xE9\nand \xFF",
         "byte offset 5 of line 2: E9, a sequence cut short; byte offset 4 of line 3: FF, a byte that never occurs in "
         "UTF-8"},
        {"\x80\x80\x80\x80\x80\x80\x80",
         "byte offset 0: 80, a continuation byte without a lead byte; byte offset 1: 80, a continuation byte without "
         "a lead byte; byte offset 2: 80, a continuation byte without a lead byte; byte offset 3: 80, a continuation "
         "byte without a lead byte; byte offset 4: 80, a continuation byte without a lead byte; and 2 more (7 invalid "
         "sequences in all)"},
    };
    for (const Case &c : cases) {
        std::string bad;
        EXPECT_FALSE(to_code_page(c.text, 1252, &bad).has_value()) << c.bad;
        // The guess at the end differs from row to row (90 is undefined in 1252, E9 is not), so it
        // is cut off before the comparison.
        EXPECT_EQ(bad.substr(0, bad.rfind("; it looks like ")), c.bad);
        EXPECT_EQ(bad.find_first_of("\x80\x90\xC3\xE9\xFF"), std::string::npos) << "no raw byte: " << bad;
    }
    // Valid UTF-8 of every length passes.
    EXPECT_TRUE(utf8_errors("a\xC2\x80\xE0\xA0\x80\xED\x9F\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF").empty());
}

TEST(Text, WhatBytesThatAreNotUtf8LookLike)
{
    // The row with shifted CR LF has 7 NULs in 16 bytes and no two adjacent, so it counts as
    // UTF-16. The MZ row has 9 NULs but 5 adjacent pairs, and 5 * 16 is more than 9, so it falls
    // through to binary data.
    struct Case {
        std::string bytes;
        int code_page;
        const char *looks;
    } cases[] = {
        {"Licence: caf\xE9\r\n\tna\xEFve\f", 1252, "code page 1252 text"},
        {"\x93\xFA\x96\x7B\x8C\xEA", 932, "code page 932 text"},
        {"caf\x81", 1252, "text in neither UTF-8 nor code page 1252"},
        {std::string("\xFF\xFEH\0i\0", 6), 1252, "UTF-16 text"},
        {std::string("H\0i\0\r\n\0t\0h\0e\0r\0e\0", 16), 1252, "UTF-16 text"},  // no mark, CR LF shifted
        {std::string("a\0b\0", 4), 1252, "binary data, not text"},  // too short to tell
        {std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0", 16), 1252, "binary data, not text"},
        {"text\x01with\x02controls", 1252, "binary data, not text"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(looks_like(c.bytes, c.code_page), c.looks) << c.looks;
    // UTF-16 without a mark is valid UTF-8 byte by byte, but no text to convert.
    std::string bad;
    // utf8_errors finds nothing here; the 8 NULs in 16 bytes cause the refusal, and the offset
    // reported is that of the first NUL.
    EXPECT_FALSE(to_code_page(std::string("H\0e\0l\0l\0o\0,\0 \0w\0", 16), 1252, &bad).has_value());
    EXPECT_EQ(bad, "byte offset 1: 00, a NUL where every second byte is one; it looks like UTF-16 text");
    // A NUL in a short text is a NUL, which the caller refuses.
    EXPECT_EQ(to_code_page(std::string("a\0", 2), 1252, &bad), std::string("a\0", 2));
}

TEST(Text, MessagesNeverCarryRawBytes)
{
    // Only the ESC byte of the colour sequence is escaped; without it the terminal shows [31m as
    // plain text.
    EXPECT_EQ(printable("d/caf\xE9.txt: \"\xED\xA0\x80\" \x1B[31m"), "d/caf\\xE9.txt: \"\\xED\\xA0\\x80\" \\x1B[31m");
    EXPECT_EQ(printable("caf\xC3\xA9 \xE6\x97\xA5\nnext"), "caf\xC3\xA9 \xE6\x97\xA5\nnext");  // valid UTF-8 stays
}

TEST(Text, BackToUtf8ReplacesUndefinedBytes)
{
    EXPECT_EQ(from_code_page("Caf\xE9", 1252), "Caf\xC3\xA9");
    // The literal is split because "\x81b" would be read as one hex escape.
    EXPECT_EQ(from_code_page("a\x81" "b", 1252), "a\xEF\xBF\xBD" "b");  // 0x81 is undefined in 1252
}

TEST(Text, LineEndsBecomeCrLf)
{
    // An existing CR LF is not doubled, and a CR on its own stays as it is.
    EXPECT_EQ(crlf_lines("a\nb\r\nc\rd\n"), "a\r\nb\r\nc\rd\r\n");
    EXPECT_EQ(crlf_lines(""), "");
}

TEST(Text, ClosestFindsTyposOnly)
{
    std::vector<std::string> names = {"build", "inspect", "verify", "extract", "log", "stream"};
    // One swap costs 1, and the limit for five letters is 5 / 3 = 1, so this just passes.
    EXPECT_EQ(closest("biuld", names), "build");
    EXPECT_EQ(closest("inspet", names), "inspect");
    EXPECT_EQ(closest("lgo", names), "log");
    EXPECT_EQ(closest("xyzzy", names), "");
    EXPECT_EQ(edit_distance("kitten", "sitting"), 3u);
}

TEST(Text, NamesJoinedForMessages)
{
    EXPECT_EQ(join_names({}), "");
    EXPECT_EQ(join_names({"a"}), "a");
    EXPECT_EQ(join_names({"a", "b"}), "a or b");
    EXPECT_EQ(join_names({"a", "b", "c"}), "a, b or c");
    EXPECT_EQ(join_names({"a", "b", "c"}, ", "), "a, b, c");
}

TEST(Text, CodePages)
{
    for (int cp : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258})
        EXPECT_TRUE(code_page_supported(cp)) << cp;
    // 1259 lies just past the last entry, and 65001 is UTF-8 itself.
    for (int cp : {0, 437, 65001, 1259})
        EXPECT_FALSE(code_page_supported(cp)) << cp;
}

// Long texts in messages keep their head and tail; a character is never split.
TEST(Text, ShortenedCutsInTheMiddle)
{
    // With keep 5, the eight bytes of the last row get a head of 2 and a tail from 8 - 3 = 5. Byte
    // 5 is a continuation byte, so the tail moves on to 6 and shows one character less.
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
