// The project's strings in the code page: each refusal word for word.
#include "tool/project_text.h"

#include <gtest/gtest.h>

#include "tool/project_cases.h"

namespace quorvel {
namespace {

using test::Case;
using test::base;

std::vector<Case> cases()
{
    return {
        {"text outside the code page", base("[texts]\nwelcome = \"Hello \\u65e5\\u672c\"\n"), {},
         {"DIR/p.toml:8: texts.welcome: holds \"日\", which code page 1252 cannot represent; remove it or"
          " choose another code_page"}},
        {"text file outside the code page", base("[texts]\nlicence_file = \"l.txt\"\n"), {{"l.txt", "\xD0\x96"}},
         {"DIR/p.toml:8: texts.licence_file: DIR/l.txt holds \"Ж\", which code page 1252 cannot represent;"
          " remove it or choose another code_page"}},
        {"text file not UTF-8", base("[texts]\nfinish_file = \"f.txt\"\n"), {{"f.txt", "caf\xE9"}},
         {"DIR/p.toml:8: texts.finish_file: DIR/f.txt is not valid UTF-8 (byte offset 3: E9, a sequence cut short; it"
          " looks like code page 1252 text); save it as UTF-8"}},
        {"text file in UTF-16", base("[texts]\nlicence_file = \"l.txt\"\n"), {{"l.txt", std::string("\xFF\xFEL\0", 4)}},
         {"DIR/p.toml:8: texts.licence_file: DIR/l.txt is not valid UTF-8 (byte offset 0: FF, a byte that never occurs"
          " in UTF-8; byte offset 1: FE, a byte that never occurs in UTF-8; it looks like UTF-16 text); save it as"
          " UTF-8"}},
        {"path outside the code page", base("to = \"\\u0416\"\n"), {},
         {"DIR/p.toml:7: files[1].to: \"Ж\" holds \"Ж\", which code page 1252 cannot represent; rename it or"
          " choose another code_page"}},
        {"double-byte backslash", "code_page = 932\n" + base("to = \"\\u8868\"\n"), {},
         {"DIR/p.toml:8: files[1].to: \"表\" holds \"表\", whose code page 932 encoding contains a backslash"
          " byte, which setup would take for a folder separator; rename it"}},
    };
}

TEST(ProjectText, EveryMessageWordForWord) { test::expect_messages(cases()); }

}  // namespace
}  // namespace quorvel
