// Typed access to the project file: unknown keys, missing tables, types and syntax, word for word.
#include "tool/toml_access.h"

#include <gtest/gtest.h>

#include "tool/project_cases.h"

namespace quorvel {
namespace {

using test::Case;
using test::base;

std::vector<Case> cases()
{
    return {
        {"unknown key, none close", base("[texts]\nxyz = \"x\"\n"), {},
         {"DIR/p.toml:8: texts.xyz: unknown key; the keys here are welcome, welcome_file, licence_file, finish or"
          " finish_file"}},
        {"a table that is a value", "texts = 1\n" + base(), {},
         {"DIR/p.toml:1: texts: must be a table; write it as [texts]"}},
        {"unknown key", base("[texts]\nwelcom = \"x\"\n"), {},
         {"DIR/p.toml:8: texts.welcom: unknown key; did you mean \"welcome\"?"}},
        {"unknown table", base("[shortcut]\ndesktop = []\n"), {},
         {"DIR/p.toml:7: shortcut: unknown key; did you mean \"shortcuts\"?"}},
        {"missing product", "[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml: [product]: missing; add the table [product]"}},
        {"TOML syntax", "[product\nname = 1\n", {},
         {"DIR/p.toml:1: Error while parsing table header: expected ']', saw '\\n'; fix the TOML syntax"}},
        {"wrong type", "[product]\nname = 5\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:2: product.name: must be a string; write it in double quotes"}},
    };
}

TEST(TomlAccess, EveryMessageWordForWord) { test::expect_messages(cases()); }

}  // namespace
}  // namespace quorvel
