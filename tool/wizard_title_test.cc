// The width of the wizard's page title, and the loader's warning for a product name that
// makes the Welcome page's title longer than it shows, at its boundary.
#include "tool/wizard_title.h"

#include <gtest/gtest.h>

#include "tool/project.h"
#include "tool/project_cases.h"

namespace quorvel {
namespace {

TEST(WizardTitle, EachCharacterByItsWidthInBoldArial)
{
    struct {
        const char *text;
        unsigned pixels;
    } cases[] = {
        {"", 0},     {"e", 8},          {"n", 9},  {"W", 14}, {" ", 4}, {"i", 4},
        {"\xC3\xA9", 9},                 // é: as a lowercase letter
        {"\xE6\x97\xA5", 15},            // a CJK character: a whole em
        {"Welcome to the  Setup program", 221},
    };
    for (const auto &c : cases)
        EXPECT_EQ(title_pixels(c.text), c.pixels) << c.text;
    EXPECT_EQ(welcome_title("Acme"), "Welcome to the Acme Setup program");
}

// The warnings of loading a project with this name (and code page).
std::vector<std::string> warnings_of(const std::string &name, int code_page)
{
    test::TempDir dir;
    test::write_file(dir / "a.txt", "abc");
    test::write_file(dir / "p.toml", "code_page = " + std::to_string(code_page) + "\n[product]\nname = \"" + name +
                                         "\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n");
    Diag diag;
    load_project(dir / "p.toml", diag);
    EXPECT_TRUE(diag.ok()) << diag.errors.front();
    std::vector<std::string> out;
    for (const std::string &w : diag.warnings)
        out.push_back(test::replace_all(w, dir.path().string(), "DIR"));
    return out;
}

TEST(WizardTitle, ANameThatMakesTheWelcomeTitleTooLongIsBuiltWithAWarning)
{
    std::string kanji;
    for (int i = 0; i < 15; i++)
        kanji += "\xE6\x97\xA5";
    // 232 pixels are left for the name: 29 letters of 8 fit exactly.
    EXPECT_TRUE(warnings_of(std::string(29, 'e'), 1252).empty());
    EXPECT_TRUE(warnings_of(kanji, 932).empty());  // 15 of 15 pixels
    const std::string one_more = std::string(28, 'e') + "n";
    EXPECT_EQ(warnings_of(one_more, 1252),
              std::vector<std::string>{
                  "DIR/p.toml:3: product.name: makes the Welcome page's title \"Welcome to the " + one_more +
                  " Setup program\" 454 pixels wide, and setup shows 453: the name has room for 232 pixels (some 29"
                  " letters) and takes 233; the end of the title will not show: shorten the name to keep it whole"});
    std::vector<std::string> w = warnings_of(kanji + "\xE6\x97\xA5", 932);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("\" 461 pixels wide, and setup shows 453: the name has room for 232 pixels (some 29 letters)"
                        " and takes 240;"),
              std::string::npos)
        << w[0];
}

}  // namespace
}  // namespace quorvel
