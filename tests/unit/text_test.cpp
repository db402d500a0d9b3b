// The string reader that both programs' readers (install script, uninstall log) use: it
// never reads at or past the end it is given, and the sanitizer build checks that each
// case's bytes are all it touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"

namespace {

struct TakeCase {
    std::string bytes; // exactly the readable bytes
    bool found;
    size_t after; // where the cursor stands afterwards
    const char *why;
};

const TakeCase k_take_cases[] = {
    { std::string("abc\0def", 7), true, 4, "a string and what follows" },
    { std::string("\0x", 2), true, 1, "an empty string" },
    { std::string("abc\0", 4), true, 4, "a string that ends with the bytes" },
    { "abc", false, 3, "no NUL before the end" },
    { "", false, 0, "nothing to read" },
};

TEST(TextTake, Table)
{
    for (const TakeCase &c : k_take_cases) {
        std::vector<unsigned char> exact(c.bytes.begin(), c.bytes.end());
        const unsigned char *begin = exact.data(), *end = begin + exact.size(), *p = begin;
        const char *s = text_take(&p, end);
        EXPECT_EQ(s != nullptr, c.found) << c.why;
        if (s) {
            EXPECT_EQ((const void *)s, (const void *)begin) << c.why;
            EXPECT_EQ(std::string(s), c.bytes.substr(0, c.bytes.find('\0'))) << c.why;
        }
        EXPECT_EQ((size_t)(p - begin), c.after) << c.why;
    }
}

// A run of strings is read one after the other up to the end, then no more.
TEST(TextTake, OneAfterTheOther)
{
    const std::string bytes("one\0two\0\0three", 14);
    std::vector<unsigned char> exact(bytes.begin(), bytes.end());
    const unsigned char *p = exact.data(), *end = p + exact.size();
    std::vector<std::string> read;
    while (const char *s = text_take(&p, end))
        read.push_back(s);
    EXPECT_EQ(read, (std::vector<std::string>{ "one", "two", "" }));
    EXPECT_EQ(p, end);
}

} // namespace
