// The coded fields' tables, and the loader's messages that list their names.
#include "tool/coded.h"

#include <gtest/gtest.h>

#include <set>

#include "common/package.h"
#include "tool/project_cases.h"

namespace quorvel {
namespace {

using test::Case;
using test::base;

// Holds the names, codes and messages of the coded fields against literals, so that a changed row
// shows up as a failed test. cases() pairs small project texts with the messages expected from
// loading them, and the first test hands those to the shared checker. The other tests skip the
// loader and query the tables, the Windows aliases and the registry roots directly. They share no
// state, so they can run in any order.
std::vector<Case> cases()
{
    return {
        {"unknown system", base("[requirements]\nsystems = [\"xp\", \"vist\"]\n"), {},
         {"DIR/p.toml:8: requirements.systems: \"vist\" is no system name; did you mean \"vista\"?"}},
        {"no system", base("[requirements]\nsystems = []\n"), {},
         {"DIR/p.toml:8: requirements.systems: is empty, so setup would run nowhere; write \"all\" or name"
          " systems from server2008 (Windows Server 2008 and every later server), vista (Windows Vista, 7, 8, 10,"
          " 11: every desktop after XP), server2003 (Windows Server 2003, XP x64), xp, 2000, nt4, nt351, me, 98"
          " or 95"}},
        {"other names of Windows",
         base("[requirements]\nsystems = [\"win7\", \"Windows XP\", \"Server 2008 R2\", \"xp-64\", \"dos\", 3]\n"), {},
         {"DIR/p.toml:8: requirements.systems: \"win7\" is no system name; setup counts Windows 7 as \"vista\""
          " (Windows Vista, 7, 8, 10, 11: every desktop after XP): write \"vista\"",
          "DIR/p.toml:8: requirements.systems: \"Windows XP\" is no system name; write \"xp\"",
          "DIR/p.toml:8: requirements.systems: \"Server 2008 R2\" is no system name; setup counts Windows Server"
          " 2008 R2 as \"server2008\" (Windows Server 2008 and every later server): write \"server2008\"",
          "DIR/p.toml:8: requirements.systems: \"xp-64\" is no system name; setup counts Windows XP x64 as"
          " \"server2003\" (Windows Server 2003, XP x64): write \"server2003\"",
          "DIR/p.toml:8: requirements.systems: \"dos\" is no system name; use server2008 (Windows Server 2008 and"
          " every later server), vista (Windows Vista, 7, 8, 10, 11: every desktop after XP), server2003 (Windows"
          " Server 2003, XP x64), xp, 2000, nt4, nt351, me, 98 or 95",
          "DIR/p.toml:8: requirements.systems: holds a non-string; use server2008 (Windows Server 2008 and every"
          " later server), vista (Windows Vista, 7, 8, 10, 11: every desktop after XP), server2003 (Windows Server"
          " 2003, XP x64), xp, 2000, nt4, nt351, me, 98 or 95"}},
        {"one system alone", base("[requirements]\nsystems = \"win95\"\n"), {},
         {"DIR/p.toml:8: requirements.systems: must be \"all\" or an array of system names; write systems ="
          " [\"95\"]"}},
        {"systems of another type", base("[requirements]\nsystems = 7\n"), {},
         {"DIR/p.toml:8: requirements.systems: must be \"all\" or an array of system names, such as [\"xp\","
          " \"vista\"]"}},
        {".NET as a number", base("[requirements]\ndotnet = 4.0\n"), {},
         {"DIR/p.toml:8: requirements.dotnet: \"4.0\" is no .NET Framework version that setup checks; use one of"
          " \"none\", \"1.0\", \"1.1\", \"2.0\", \"3.0\", \"3.5\""}},
        {".NET version", base("[requirements]\ndotnet = \"4.0\"\n"), {},
         {"DIR/p.toml:8: requirements.dotnet: \"4.0\" is no .NET Framework version that setup checks; use one"
          " of \"none\", \"1.0\", \"1.1\", \"2.0\", \"3.0\", \"3.5\""}},
        {".NET of the wrong type", base("[requirements]\ndotnet = true\n"), {},
         {"DIR/p.toml:8: requirements.dotnet: must be a version; use one of \"none\", \"1.0\", \"1.1\", \"2.0\","
          " \"3.0\", \"3.5\""}},
        {"registry root", base("[[registry]]\nroot = \"HKEY_LOCAL\"\nkey = \"K\"\n"), {},
         {"DIR/p.toml:8: registry[1].root: \"HKEY_LOCAL\" is no root key; use one of HKCR, HKCU, HKLM, HKU,"
          " HKPD, HKCC, HKDD"}},
        {"banner alignment", base("[banner]\nfile = \"b.bmp\"\nalign = \"middle\"\n"), {{"b.bmp", test::bmp_file()}},
         {"DIR/p.toml:9: banner.align: \"middle\" is no alignment; use \"left\", \"center\" or \"right\""}},
    };
}

// The expected texts spell out names, their order and what they cover, so renaming, moving or
// rewording a table row means editing the strings above too.
TEST(Coded, EveryMessageWordForWord) { test::expect_messages(cases()); }

TEST(Coded, EachTableNamesEveryCodeOnceAndBothWays)
{
    // The expected codes are written out by hand rather than read from the tables. For dotnet,
    // code 1 is the second row, "1.0", and code 4 the fifth, "3.0".
    struct Field {
        const char *what;
        CodedTable table;
        std::vector<unsigned> codes;  // in the table's order
    } fields[] = {
        {"systems", systems(), {SYS_SERVER6, SYS_DESKTOP6, SYS_NT52, SYS_XP, SYS_2000, SYS_NT4, SYS_NT351, SYS_ME, SYS_98,
                                SYS_95}},
        {"dotnet", dotnet_versions(), {DOTNET_NONE, 1, 2, 3, 4, DOTNET_MAX}},
        {"folders", folder_tokens(), {FOLDER_PROGRAM_FILES, FOLDER_COMMON_FILES, FOLDER_WINDOWS, FOLDER_SYSTEM,
                                      FOLDER_DESKTOP, FOLDER_DOCUMENTS}},
        {"shortcuts", shortcut_kinds(), {SHORTCUT_GROUP, SHORTCUT_PROGRAMS, SHORTCUT_STARTMENU, SHORTCUT_STARTUP,
                                         SHORTCUT_DESKTOP, SHORTCUT_QUICKLAUNCH}},
        {"banner", banner_alignments(), {BANNER_ALIGN_LEFT, BANNER_ALIGN_CENTER, BANNER_ALIGN_RIGHT}},
    };
    for (const Field &f : fields) {
        // The checks below serve all five tables, so a failure needs the field's name to tell
        // which one broke.
        SCOPED_TRACE(f.what);
        std::vector<unsigned> codes;
        std::set<std::string> names;
        for (const CodedName &row : f.table) {
            codes.push_back(row.code);
            // insert() reports false for a name already in the set, which is how a duplicate
            // within one table is caught.
            EXPECT_TRUE(names.insert(row.name).second) << row.name;
            // Compares addresses, not contents: find() has to return this very row of the table,
            // not an equal copy.
            EXPECT_EQ(f.table.find(row.name), &row);
            EXPECT_STREQ(f.table.name_of(row.code), row.name);
        }
        // Comparing whole vectors catches a missing, extra, repeated or moved row in one check.
        EXPECT_EQ(codes, f.codes);
        EXPECT_EQ(f.table.find("nothing"), nullptr);
        // 0xEE has to stay outside every table's codes for this to hold.
        EXPECT_EQ(f.table.name_of(0xEE), nullptr);
    }
    EXPECT_EQ(systems().find("Vista"), nullptr);  // names are matched exactly
    // The quote goes on both sides of each name, and the order is that of the rows.
    EXPECT_EQ(banner_alignments().names("\""), (std::vector<std::string>{"\"left\"", "\"center\"", "\"right\""}));
}

TEST(Coded, OtherNamesOfWindowsFindTheirSystemsRow)
{
    // `windows` is the name expected back, and is empty when the input is only the row's own name
    // spelt differently: "WIN95" gives row "95" and "", while "win_8.1" gives row "vista" and
    // "Windows 8.1". Inside this test the array hides the function cases().
    struct {
        const char *written;
        const char *row;  // nullptr: none
        const char *windows;
    } cases[] = {
        {"7", "vista", "Windows 7"},          {"Windows 10", "vista", "Windows 10"},
        {"win_8.1", "vista", "Windows 8.1"},  {"Windows Server 2019", "server2008", "Windows Server 2019"},
        {"2003", "server2003", "Windows Server 2003"}, {"Win2K", "2000", "Windows 2000"},
        {"WinNT 4.0", "nt4", "Windows NT 4.0"}, {"Windows Millennium", "me", "Windows Me"},
        {"WIN95", "95", ""},                  {"Windows NT351", "nt351", ""},
        {"dos", nullptr, ""},                 {"", nullptr, ""},
        {"windows", nullptr, ""},             {"3.1", nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        // Starts non-empty so that the rows expecting "" prove that the call clears the string
        // rather than leaving it alone.
        std::string windows = "left over";
        const CodedName *row = find_system_alias(c.written, &windows);
        // With no row found, only the null result is checked; what the string then holds is left
        // open.
        if (!c.row) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        // Has to stop the test on null, because the next line reads through the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, c.row);
        EXPECT_EQ(windows, c.windows);
    }
}

TEST(Coded, RootKeysByEitherNameShownByTheShortOne)
{
    const std::vector<std::string> names = root_key_names();
    // A fatal check, since the loop indexes this list by value and a shorter one would be read
    // past its end.
    ASSERT_EQ(names, (std::vector<std::string>{"HKCR", "HKCU", "HKLM", "HKU", "HKPD", "HKCC", "HKDD"}));
    // Root values run without gaps, so a value's distance from the first is its index: HKLM, at
    // index 2, is 0x80000000 + 2.
    for (std::uint32_t v = ROOT_KEY_FIRST; v <= ROOT_KEY_LAST; v++) {
        const RootKey *k = find_root_key(names[v - ROOT_KEY_FIRST]);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->value, v);
        EXPECT_EQ(find_root_key(k->long_name), k);
        EXPECT_STREQ(root_key_name(v), k->short_name);
    }
    // The loop compares only with the shared constants; this literal pins the actual number.
    EXPECT_EQ(find_root_key("HKEY_LOCAL_MACHINE")->value, 0x80000002u);
    // Unlike the Windows aliases, root names are matched with their letter case.
    EXPECT_EQ(find_root_key("hklm"), nullptr);
    // One step beyond either end of the range, 0x80000007 and 0x7FFFFFFF, has to give the
    // placeholder and not a neighbouring name.
    EXPECT_STREQ(root_key_name(ROOT_KEY_LAST + 1), "?");
    EXPECT_STREQ(root_key_name(ROOT_KEY_FIRST - 1), "?");
}

}  // namespace
}  // namespace quorvel
