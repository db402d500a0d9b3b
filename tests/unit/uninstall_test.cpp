// The uninstaller's own pure rules: the bounded text builder that stands in for
// wsprintfA, and what happens to a file entry in place (lower case, the help index,
// the parent folders deepest first).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "uninstall/entry.h"
#include "uninstall/text.h"

namespace {

const char kConfirm[] =
    "This program will remove %s and all of its components from your computer.\r\n"
    "Do you wish to proceed?";
const char kFinal[] = "%s has been successfully removed from your computer.";
const char kKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%s";

// A work buffer as the program has it: two halves side by side, the second one filled
// with a pattern that a write past the first half would change.
struct Work {
    std::vector<char> bytes = std::vector<char>(WORK_SIZE, 0);
    Work() { std::memset(second(), 0x5A, HALF_SIZE); }
    char *first() { return bytes.data(); }
    char *second() { return bytes.data() + HALF_SIZE; }
    bool second_untouched() const
    {
        for (int i = HALF_SIZE; i < WORK_SIZE; i++)
            if (bytes[i] != 0x5A)
                return false;
        return true;
    }
};

TEST(UninstallText, FormatsTheProductIntoEachText)
{
    Work w;
    EXPECT_TRUE(half_format(w.first(), "Uninstall %s", "Demo 1.0"));
    EXPECT_STREQ(w.first(), "Uninstall Demo 1.0");
    EXPECT_TRUE(half_format(w.first(), kConfirm, "Demo"));
    EXPECT_STREQ(w.first(), "This program will remove Demo and all of its components from your "
                            "computer.\r\nDo you wish to proceed?");
    EXPECT_TRUE(half_format(w.first(), kFinal, "Demo"));
    EXPECT_STREQ(w.first(), "Demo has been successfully removed from your computer.");
    EXPECT_TRUE(half_format(w.first(), kKey, "Demo"));
    EXPECT_STREQ(w.first(), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo");
    EXPECT_TRUE(w.second_untouched());
}

TEST(UninstallText, TheProductIsCopiedAsItIs)
{
    Work w;
    // a "%s" or "%d" inside the product name is text, not a directive
    EXPECT_TRUE(half_format(w.first(), "Uninstall %s", "100%s %d \xE9"));
    EXPECT_STREQ(w.first(), "Uninstall 100%s %d \xE9");
    EXPECT_TRUE(half_format(w.first(), "Uninstall %s", ""));
    EXPECT_STREQ(w.first(), "Uninstall ");
    // a lone % in the format stays
    EXPECT_TRUE(half_format(w.first(), "50% of %s", "x"));
    EXPECT_STREQ(w.first(), "50% of x");
}

TEST(UninstallText, AppendsToWhatTheHalfHolds)
{
    Work w;
    std::strcpy(w.first(), "C:\\users\\root\\Temp\\");
    EXPECT_TRUE(half_append(w.first(), "Uninstall.exe", nullptr));
    EXPECT_STREQ(w.first(), "C:\\users\\root\\Temp\\Uninstall.exe");
    std::strcpy(w.first(), "C:\\windows");
    EXPECT_TRUE(half_append(w.first(), "\\wininit.ini", nullptr));
    EXPECT_STREQ(w.first(), "C:\\windows\\wininit.ini");
}

// The longest product name each text takes whole (511 characters and a NUL per half), and
// one character more: cut at 511, the NUL inside the half, the other half untouched.
TEST(UninstallText, LongProductNamesAreCutInsideTheHalf)
{
    struct Case {
        const char *format;
        size_t longest;
    };
    for (const Case &c : { Case{ kConfirm, 415 }, Case{ kKey, 459 }, Case{ kFinal, 461 },
                           Case{ "Uninstall %s", 501 } }) {
        for (size_t n : { c.longest, c.longest + 1, size_t(2000) }) {
            Work w;
            std::string product(n, 'p');
            bool whole = half_format(w.first(), c.format, product.c_str());
            EXPECT_EQ(whole, n <= c.longest) << c.format << " with " << n;
            size_t expected = std::strlen(c.format) - 2 + n;
            if (expected > HALF_SIZE - 1)
                expected = HALF_SIZE - 1;
            EXPECT_EQ(std::strlen(w.first()), expected) << c.format << " with " << n;
            EXPECT_TRUE(w.second_untouched()) << c.format << " with " << n;
        }
    }
}

TEST(UninstallText, AFullHalfTakesNothingMore)
{
    Work w;
    std::memset(w.first(), 'x', HALF_SIZE - 1);
    w.first()[HALF_SIZE - 1] = 0;
    EXPECT_FALSE(half_append(w.first(), "Uninstall.exe", nullptr));
    EXPECT_EQ(std::strlen(w.first()), size_t(HALF_SIZE - 1));
    EXPECT_TRUE(half_append(w.first(), "", nullptr));
    EXPECT_TRUE(w.second_untouched());
}

// ---- file entries ----

struct Entry {
    std::vector<char> bytes;
    explicit Entry(const std::string &s) : bytes(s.begin(), s.end()) { bytes.push_back(0); }
    char *data() { return bytes.data(); }
    unsigned size() const { return unsigned(bytes.size() - 1); }
};

TEST(UninstallEntry, LowerCasesOnlyAToZ)
{
    // every byte value except A..Z stays, whatever the code page would make of it
    std::string all;
    for (int c = 1; c < 256; c++)
        all += char(c);
    Entry e(all);
    EXPECT_FALSE(entry_help_index(e.data(), e.size()));
    for (int c = 1; c < 256; c++) {
        int expected = (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
        EXPECT_EQ((unsigned char)e.bytes[c - 1], expected) << "byte " << c;
    }
}

TEST(UninstallEntry, HelpFilesGetTheirIndexName)
{
    struct Case {
        const char *entry, *after;
        bool index;
    };
    const Case cases[] = {
        { "Sub\\Docs\\Guide.HLP", "sub\\docs\\guide.gid", true },
        { "guide.hlp", "guide.gid", true },
        { "A.Hlp", "a.gid", true },
        { ".hlp", ".gid", true }, // four characters are enough
        { "hlp", "hlp", false }, // fewer never count
        { "HLP", "hlp", false },
        { "lp", "lp", false },
        { "", "", false },
        { "Guide.HLPX", "guide.hlpx", false },
        { "Guide.HLP.txt", "guide.hlp.txt", false },
        { "GuideHLP", "guidehlp", false },
        { "Guide.GID", "guide.gid", false },
        { "Sub\\Guide.hl", "sub\\guide.hl", false },
    };
    for (const Case &c : cases) {
        Entry e(c.entry);
        EXPECT_EQ(entry_help_index(e.data(), e.size()), c.index) << c.entry;
        EXPECT_STREQ(e.data(), c.after) << c.entry;
    }
}

std::vector<std::string> parents(const std::string &s)
{
    Entry e(s);
    std::vector<std::string> out;
    for (unsigned n = e.size(); (n = entry_parent(e.data(), n)) != 0;) {
        EXPECT_EQ(std::strlen(e.data()), n);
        out.push_back(e.data());
    }
    return out;
}

TEST(UninstallEntry, ParentFoldersDeepestFirst)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(parents("sub\\docs\\guide.gid"), (V{ "sub\\docs", "sub" }));
    EXPECT_EQ(parents("a\\b\\c\\d.txt"), (V{ "a\\b\\c", "a\\b", "a" }));
    EXPECT_EQ(parents("readme.txt"), V{});
    EXPECT_EQ(parents(""), V{});
    // an empty part removes nothing: a leading backslash is no folder
    EXPECT_EQ(parents("\\x.txt"), V{});
    EXPECT_EQ(parents("\\top\\x.txt"), (V{ "\\top" }));
    // each backslash cuts once, from the end towards the start
    EXPECT_EQ(parents("a\\\\b"), (V{ "a\\", "a" }));
    EXPECT_EQ(parents("dir\\"), (V{ "dir" }));
}

} // namespace
