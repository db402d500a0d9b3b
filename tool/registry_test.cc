// The registry records: the project's own entries, then the Add/Remove Programs values.
#include "tool/registry.h"

#include <gtest/gtest.h>

#include "setup/install/script.h"
#include "common/header.h"
#include "common/package.h"
#include "tool/project_cases.h"

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Case;
using test::TempDir;
using test::base;
using test::image_of;
using test::write_file;

std::vector<Case> cases()
{
    const std::string reg = "[[registry]]\nroot = \"HKLM\"\nkey = \"Software\\\\P\"\n";
    return {
        {"registry key", base("[[registry]]\nroot = \"HKLM\"\nkey = \"Software\\\\\"\n"), {},
         {"DIR/p.toml:9: registry[1].key: \"Software\\\" is empty or has a leading, trailing or double"
          " backslash; write it like \"Software\\\\Acme\\\\Tool\""}},
        {"registry string and dword", base(reg + "string = \"s\"\ndword = 1\n"), {},
         {"DIR/p.toml:11: registry[1]: string and dword both give the data; keep one"}},
        {"registry dword range", base(reg + "dword = -1\n"), {},
         {"DIR/p.toml:10: registry[1].dword: -1 is outside 0 to 4294967295"}},
        {"registry name without data", base(reg + "name = \"V\"\n"), {},
         {"DIR/p.toml:10: registry[1].name: belongs to no value: give string or dword, or remove name for an"
          " entry that only creates the key"}},
        {"arp field without the entry", "[product]\nname = \"P\"\nadd_remove_programs = false\nversion = \"1\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:4: product.version: is written only into the Add/Remove Programs entry, which"
          " add_remove_programs = false turns off; remove one of the two"}},
        {"icon not packaged", "[product]\nname = \"P\"\nicon = \"p.ico\"\n[install]\nfolder = \"C:\\\\P\"\n[[files]]\nsource = \"a.txt\"\n", {},
         {"DIR/p.toml:3: product.icon: \"p.ico\" names no packaged file; give the installed path of one of the"
          " [[files]], such as \"a.txt\""}},
    };
}

TEST(Registry, EveryMessageWordForWord) { test::expect_messages(cases()); }

// Checks the records in the Project that image_of fills, not the bytes of the image. The project
// has one entry of its own, which must come first.
TEST(Registry, AddRemoveProgramsRecordsFollowTheProjectsOwn)
{
    TempDir dir;
    write_file(dir / "bin/tool.exe", std::string(1000, 'x'));
    // Together with the 1000 bytes above this makes 2025, which is no whole number of KiB, so
    // EstimatedSize shows the rounding. The icon's name is spelled tool.ico here but TOOL.ico in
    // the project, to show that the lookup ignores case and keeps the file's spelling.
    write_file(dir / "bin/tool.ico", std::string(1025, 'y'));
    Project p;
    image_of(dir, R"(
[product]
name = "Tool"
version = "2.1"
publisher = "Acme"
url = "https://example.org"
icon = "bin\\TOOL.ico"
[install]
folder = "{ProgramFiles}\\Tool"
[[files]]
source = "bin"
to = "bin"
[[registry]]
root = "HKCU"
key = "Software\\Acme"
)",
             &p);
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool";
    // A null data marks a dword value; the loop below then compares dword in place of data.
    struct Want {
        const char *name;
        int type;
        const char *data;
        std::uint32_t dword;
    } want[] = {
        {"DisplayVersion", REG_TYPE_STRING, "2.1", 0},
        {"Publisher", REG_TYPE_STRING, "Acme", 0},
        {"DisplayIcon", REG_TYPE_STRING, "<SetupPath>\\bin\\tool.ico", 0},
        {"InstallLocation", REG_TYPE_STRING, "<SetupPath>", 0},
        {"URLInfoAbout", REG_TYPE_STRING, "https://example.org", 0},
        {"NoModify", REG_TYPE_DWORD, nullptr, 1},
        {"NoRepair", REG_TYPE_DWORD, nullptr, 1},
        {"EstimatedSize", REG_TYPE_DWORD, nullptr, 2},  // 2025 bytes, rounded up to KiB
    };
    // ASSERT and not EXPECT, since the loop indexes up to the eighth record after the first and
    // must not run past a shorter list.
    ASSERT_EQ(p.registry.size(), 1 + std::size(want));
    EXPECT_EQ(p.registry[0].subkey, "Software\\Acme");
    EXPECT_EQ(p.registry[0].name_kind, REG_NAME_KEY_ONLY);
    for (std::size_t i = 0; i < std::size(want); i++) {
        const RegistryEntry &r = p.registry[i + 1];
        SCOPED_TRACE(want[i].name);
        // The value of HKEY_LOCAL_MACHINE in the Windows headers.
        EXPECT_EQ(r.root, 0x80000002u);
        EXPECT_EQ(r.subkey, key);
        EXPECT_EQ(r.name_kind, REG_NAME_NAMED);
        EXPECT_EQ(r.name, want[i].name);
        EXPECT_EQ(r.type, want[i].type);
        if (want[i].data)
            EXPECT_EQ(r.data, want[i].data);
        else
            EXPECT_EQ(r.dword, want[i].dword);
    }
}

// Reads the image back with the readers that setup uses, so it covers both the writing and the
// reading of each kind of entry: key only, default value with a string, default value with a
// dword, and a named dword. add_remove_programs is off so that no further records follow these
// four.
TEST(Registry, RegistryEntryKinds)
{
    TempDir dir;
    write_file(dir / "a.txt", "abc");
    Project p;
    Bytes image = image_of(dir, R"(
[product]
name = "P"
add_remove_programs = false
[install]
folder = "{ProgramFiles}\\P"
[[files]]
source = "a.txt"
[[registry]]
root = "HKEY_CLASSES_ROOT"
key = "K"
[[registry]]
root = "HKU"
key = "K"
name = ""
string = ""
[[registry]]
root = "HKDD"
key = "K"
dword = 4294967295
[[registry]]
root = "HKCC"
key = "K"
name = "<SetupPath>"
dword = 0
)",
                           &p);
    ScriptCursor c;
    HeaderView h;
    ASSERT_TRUE(header_locate(image.data(), (unsigned)image.size(), &h));
    // The cursor moves forward only, so the calls have to keep the script's order: files,
    // shortcuts, registry records, then the finish text.
    script_begin(&c, h.script, image.data() + image.size());
    FileRecord f;
    bool last;
    script_read_file(&c, &f, &last);
    // The project has no shortcuts, but their place in the script comes before the registry
    // records and has to be stepped over.
    ShortcutRecord s;
    script_read_shortcut(&c, &s);
    RegistryRecord r;
    ASSERT_TRUE(script_read_registry(&c, &r));
    EXPECT_EQ(r.root, 0x80000000u);
    EXPECT_EQ(r.name_kind, REG_NAME_KEY_ONLY);
    EXPECT_EQ(r.type, REG_TYPE_STRING);
    ASSERT_TRUE(script_read_registry(&c, &r));
    // Here name = "" and string = "" are both written out: the empty name selects the default
    // value, and the empty string still counts as data, so this is no key-only entry.
    EXPECT_EQ(r.root, 0x80000003u);
    EXPECT_EQ(r.name_kind, REG_NAME_DEFAULT);
    EXPECT_STREQ(r.data, "");
    ASSERT_TRUE(script_read_registry(&c, &r));
    EXPECT_EQ(r.root, 0x80000006u);
    // This entry has no name key at all and ends up as the same kind as the one with an empty
    // name.
    EXPECT_EQ(r.name_kind, REG_NAME_DEFAULT);
    EXPECT_EQ(r.type, REG_TYPE_DWORD);
    // The largest dword that is accepted; one more would be refused.
    EXPECT_EQ(r.dword, 0xFFFFFFFFu);
    ASSERT_TRUE(script_read_registry(&c, &r));
    EXPECT_EQ(r.root, 0x80000005u);
    // A token in a name is stored as it was written. The 0 below shows that a dword counts by
    // being present, not by its value.
    EXPECT_STREQ(r.name, "<SetupPath>");
    EXPECT_EQ(r.dword, 0u);
    // The false marks the end of the registry records; only after it can the finish text be read.
    EXPECT_FALSE(script_read_registry(&c, &r));
    const char *finish;
    unsigned char restart;
    EXPECT_TRUE(script_read_finish(&c, &finish, &restart));
    EXPECT_STREQ(finish, "");
    EXPECT_TRUE(script_check(h.script, image.data() + image.size()));
}
}  // namespace
}  // namespace quorvel
