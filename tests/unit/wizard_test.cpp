// The wizard's pure parts: the character rules of the destination folder and the page
// texts with the product name put in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text.h"
#include "setup/wizard/path_check.h"
#include "setup/wizard/texts.h"

namespace {

struct PathCase {
    const char *path;
    bool passes;
    const char *why;
};

// The drive lookup is not part of this check: "Q:\" passes here whether or not Q: exists.
const PathCase k_path_cases[] = {
    { "C:\\", true, "a drive root" },
    { "C:\\Program Files\\Acme", true, "an ordinary folder" },
    { "z:\\a", true, "lower-case drive letter" },
    { "C:\\a b.c\\ trailing. ", true, "spaces and dots are not checked" },
    { "C:\\tab\there\x01", true, "control characters are not checked" },
    { "C:\\caf\xe9\\\xff", true, "high ANSI characters pass" },
    { "C:\\a\\\\b", true, "a doubled backslash is not checked" },
    { "C:", false, "two characters only" },
    { "C", false, "one character" },
    { "", false, "empty" },
    { "C:Acme", false, "no backslash after the colon" },
    { "C:/Acme", false, "a slash instead of the backslash" },
    { "\\\\server\\share", false, "a UNC path" },
    { "C\\:\\x", false, "colon and backslash swapped" },
    { "CC:\\x", false, "the colon is not the second character" },
    { ":\\\\x", false, "no drive letter: the colon comes first" },
    { "C:\\a:b", false, "a second colon" },
    { "C:\\a\\b:", false, "a second colon at the end" },
    { "C:\\a\"b", false, "double quote" },
    { "C:\\a*b", false, "asterisk" },
    { "C:\\a/b", false, "slash" },
    { "C:\\a<b", false, "less-than sign" },
    { "C:\\a>b", false, "greater-than sign" },
    { "C:\\a?b", false, "question mark" },
    { "C:\\a|b", false, "vertical bar" },
    { "C:\\ok\\|", false, "a forbidden character at the very end" },
    { "\"C:\\x", false, "a forbidden character first" },
};

TEST(WizardPathCheck, Table)
{
    for (const PathCase &c : k_path_cases)
        EXPECT_EQ(path_chars_pass(c.path), c.passes) << c.why << ": \"" << c.path << "\"";
}

// The rules look at every character up to the NUL, however long the text.
TEST(WizardPathCheck, LongTexts)
{
    std::string path = "D:\\" + std::string(300, 'x');
    EXPECT_TRUE(path_chars_pass(path.c_str()));
    path.back() = '?';
    EXPECT_FALSE(path_chars_pass(path.c_str()));
}

// Reads stay inside the string: each short text in a buffer of exactly its size (the
// sanitizer build catches a read past it).
TEST(WizardPathCheck, ShortTextsStayInside)
{
    for (const char *s : { "", "C", "C:" }) {
        std::vector<char> exact(s, s + std::char_traits<char>::length(s) + 1);
        EXPECT_FALSE(path_chars_pass(exact.data())) << s;
    }
}

const char *const k_texts[T_COUNT] = {
    "Welcome to the %s Setup program",
    "This program will install %s on your computer.",
    "To continue installation, click 'Next'. To exit without installing, click 'Cancel'.",
    "Next >",
    "Please review the licence terms before installing %s.",
    "License Agreement",
    "I Agree",
    "Choose the folder in which to install %s.",
    "Destination Location",
    "Click 'Next' to continue...",
    "Start Installation",
    "You are now ready to install %s.",
    "Click 'Install' to begin the installation.",
    "Click 'Back' to reenter the installation information or 'Cancel' to exit the wizard",
    "Install",
    "%s has been successfully installed on your computer.",
    "Completing setup wizard",
    "Click 'Finish' to exit this installation.",
    "Finish",
    "If you accept all the terms of the agreement, click 'I Agree' to continue. You must "
    "accept the agreement to install %s.",
    "Setup will install %s in the following folder.\r\nTo install in a different folder, "
    "click 'Browse' and select another folder.",
};

TEST(WizardTexts, EachNumberGivesItsText)
{
    for (unsigned n = 0; n < T_COUNT; n++)
        EXPECT_STREQ(wizard_text(n), k_texts[n]) << "text " << n;
    EXPECT_EQ(T_FOLDER + 1, T_COUNT);
}

// With product names of up to 138 characters every formatted text fits the 260-byte text
// buffer; a longer name cuts the text at 259 characters and never writes past the buffer.
TEST(WizardTexts, FormattedTextsFitTheTextBuffer)
{
    const unsigned buffer_size = 260;
    std::string name138(138, 'N');
    std::vector<char> buffer(buffer_size);
    for (unsigned n = 0; n < T_COUNT; n++) {
        EXPECT_TRUE(text_format(buffer.data(), buffer_size, wizard_text(n), name138.c_str())) << n;
        std::string expected = k_texts[n];
        size_t at = expected.find("%s");
        if (at != std::string::npos)
            expected.replace(at, 2, name138);
        EXPECT_EQ(std::string(buffer.data()), expected) << n;
    }

    std::string name200(200, 'L');
    bool some_cut = false;
    for (unsigned n = 0; n < T_COUNT; n++) {
        std::vector<char> exact(buffer_size);
        bool whole = text_format(exact.data(), buffer_size, wizard_text(n), name200.c_str());
        std::string expected = k_texts[n];
        size_t at = expected.find("%s");
        if (at != std::string::npos)
            expected.replace(at, 2, name200);
        EXPECT_EQ(whole, expected.size() < buffer_size) << n;
        EXPECT_EQ(std::string(exact.data()), expected.substr(0, buffer_size - 1)) << n;
        some_cut |= !whole;
    }
    EXPECT_TRUE(some_cut);
}

} // namespace
