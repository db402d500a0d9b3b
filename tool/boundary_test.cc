// Every limit of a project at its boundary: a value of exactly the longest allowed length
// loads, one byte more is refused, both when the last character is one byte and when it
// is a double-byte character whose second byte is the one too many (code page 932).
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "common/package.h"
#include "setup/runtime.h"
#include "tool/image.h"
#include "tool/limits.h"
#include "tool/project.h"
#include "tool/test_support.h"

namespace quorvel {
namespace {

// `n` bytes in the code page. Double-byte: "日" (93 FA in code page 932) after one
// letter when n is odd, so that the last byte is always the second of a character.
std::string text_of(std::size_t n, bool double_byte)
{
    if (!double_byte)
        return std::string(n, 'a');
    std::string s = n % 2 ? "a" : "";
    for (std::size_t i = 0; i < n / 2; i++)
        s += "\xE6\x97\xA5";
    return s;
}

struct Limit {
    const char *name;
    std::size_t longest;  // bytes of the measured text that still load
    const char *key;      // where the refusal is reported
    // The project around a text of the measured length; a file it packages by that name
    // when `packaged` (a link is named after its target).
    std::function<std::string(const std::string &text)> project;
    bool packaged = false;
    // A limit of characters (UTF-16 units, on the NT family): the bytes of double-byte text
    // that still load, twice as many as of single-byte text.
    std::size_t longest_double = 0;
};

const char kFiles[] = "[[files]]\nsource = \"a.txt\"\n";
const char kRegistry[] = "[[registry]]\nroot = \"HKCU\"\n";
const char kNtOnly[] = "[requirements]\nsystems = [\"xp\", \"vista\"]\n";

std::vector<Limit> limits()
{
    const std::string product = "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n";
    return {
        // setup formats the name into its texts.
        {"product name", 138, "product.name",
         [](const std::string &t) { return "[product]\nname = \"" + t + "\"\n[install]\nfolder = \"C:\\\\P\"\n" + kFiles; }},
        // "C:\" and the rest: 243 bytes leave room for "\Uninstall.exe" and quotes in 259.
        {"default install directory", 243 - 3, "install.folder",
         [](const std::string &t) { return "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\" + t + "\"\n" + kFiles; }},
        // "C:\P" "\" folder "\" "a.txt": 259 bytes.
        {"installed path", 259 - 4 - 1 - 1 - 5, "files[1].source",
         [product](const std::string &t) { return product + kFiles + "to = \"" + t + "\"\n"; }},
        // "C:\P" "\" and the rest, once <SetupPath> is replaced: 259 bytes.
        {"<SetupPath> value", 259 - 4 - 1, "registry[1].string",
         [product](const std::string &t) {
             return product + kFiles + "[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\nname = \"V\"\nstring = \"<SetupPath>\\\\" +
                    t + "\"\n";
         }},
        // The Programs folder (100) "\" group "\": 259 bytes.
        {"group folder", 259 - 100 - 2, "shortcuts.group",
         [product](const std::string &t) { return product + kFiles + "[shortcuts]\ngroup = \"" + t + "\"\n"; }},
        // The desktop (100) "\" name ".lnk": 259 bytes.
        {"link path", 259 - 100 - 1 - 4, "shortcuts.desktop",
         [product](const std::string &t) {
             return product + "[[files]]\nsource = \"" + t + "\"\n[shortcuts]\ndesktop = [\"" + t + "\"]\n";
         },
         true},
        // Registry key names: one level of the path; bytes on 95, 98 and Me, characters on NT.
        {"registry key level", 255, "registry[1].key",
         [product](const std::string &t) { return product + kFiles + kRegistry + "key = \"Software\\\\" + t + "\"\n"; }},
        {"registry key level, NT only", 255, "registry[1].key",
         [product](const std::string &t) { return product + kNtOnly + kFiles + kRegistry + "key = \"S\\\\" + t + "\"\n"; },
         false, 510},
        // Value names: 255 on 95, 98 and Me; 259 bytes on 2000 and older NT; 16,383 characters later.
        {"value name", 255, "registry[1].name",
         [product](const std::string &t) { return product + kFiles + kRegistry + "key = \"K\"\nname = \"" + t + "\"\ndword = 1\n"; }},
        // "C:\P" "\" and the rest, once <SetupPath> is replaced: 255 bytes.
        {"<SetupPath> value name", 255 - 4 - 1, "registry[1].name",
         [product](const std::string &t) {
             return product + kFiles + kRegistry + "key = \"K\"\nname = \"<SetupPath>\\\\" + t + "\"\nstring = \"\"\n";
         }},
        {"value name, NT 4.0 and 2000", 259, "registry[1].name",
         [product](const std::string &t) {
             return product + "[requirements]\nsystems = [\"nt4\", \"2000\", \"xp\"]\n" + kFiles + kRegistry +
                    "key = \"K\"\nname = \"" + t + "\"\ndword = 1\n";
         }},
        {"value name, XP and later", 16383, "registry[1].name",
         [product](const std::string &t) {
             return product + kNtOnly + kFiles + kRegistry + "key = \"K\"\nname = \"" + t + "\"\ndword = 1\n";
         },
         false, 2 * 16383},
        // String data with its NUL: 16,300 bytes on 95, 98 and Me; 1 MiB of UTF-16 on NT.
        {"string data", 16300 - 1, "registry[1].string",
         [product](const std::string &t) { return product + kFiles + kRegistry + "key = \"K\"\nstring = \"" + t + "\"\n"; }},
        {"string data, NT only", (1u << 19) - 1, "registry[1].string",
         [product](const std::string &t) {
             return product + kNtOnly + kFiles + kRegistry + "key = \"K\"\nstring = \"" + t + "\"\n";
         },
         false, 2 * ((1u << 19) - 1)},
        // The Add/Remove Programs values are held to the same, under their [product] keys.
        {"product url", 16300 - 1, "product.url",
         [](const std::string &t) { return "[product]\nname = \"P\"\nurl = \"" + t + "\"\n[install]\nfolder = \"C:\\\\P\"\n" + kFiles; }},
    };
}

std::vector<std::string> errors_of(const Limit &l, std::size_t n, bool double_byte)
{
    test::TempDir dir;
    std::string t = text_of(n, double_byte);
    test::write_file(dir / "p.toml", (double_byte ? "code_page = 932\n" : "") + l.project(t));
    test::write_file(dir / "a.txt", "abc");
    if (l.packaged)
        test::write_file(dir / t, "x");
    Diag diag;
    load_project(dir / "p.toml", diag);
    return diag.errors;
}

TEST(Boundary, EachLimitHoldsAtItsLengthAndRefusesOneByteMore)
{
    for (const Limit &l : limits())
        for (bool double_byte : {false, true}) {
            SCOPED_TRACE(std::string(l.name) + (double_byte ? ", double-byte" : ", single-byte"));
            std::size_t longest = double_byte && l.longest_double ? l.longest_double : l.longest;
            std::vector<std::string> at = errors_of(l, longest, double_byte);
            EXPECT_TRUE(at.empty()) << (at.empty() ? "" : at[0]);
            std::vector<std::string> over = errors_of(l, longest + 1, double_byte);
            ASSERT_EQ(over.size(), 1u);
            EXPECT_NE(over[0].find(std::string(": ") + l.key + ": "), std::string::npos) << over[0];
        }
}

// The limits on sums: the uninstall log's bound and the package image. Each is measured on
// a project just under it with the tool's own count, then brought to the limit exactly.
TEST(Boundary, TheLogBoundAndTheImageSizeHoldAtTheirLimits)
{
    test::TempDir dir;
    test::write_file(dir / "a.txt", "abc");
    auto load = [&](const std::string &toml, Diag &diag) {
        test::write_file(dir / "p.toml", toml);
        return load_project(dir / "p.toml", diag);
    };
    const std::string head = "[product]\nname = \"P\"\n[install]\nfolder = \"C:\\\\P\"\n";

    // Values named with <SetupPath> count a full path each; one more value's name fills up.
    // All in one key, which Windows 95 could not hold: the project leaves 95 out.
    std::string many = "[requirements]\nsystems = [\"98\", \"xp\"]\n";
    for (int i = 0; i < 3910; i++)
        many += "[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\nname = \"<SetupPath>" + std::to_string(i) +
                "\"\nstring = \"\"\n";
    auto log_project = [&](std::size_t name) {
        return head + kFiles + many + "[[registry]]\nroot = \"HKCU\"\nkey = \"K\"\nname = \"" +
               std::string(name, 'n') + "\"\nstring = \"\"\n";
    };
    Diag probe;
    std::uint64_t bound = log_bound(load(log_project(1), probe));
    ASSERT_TRUE(probe.ok()) << probe.errors[0];
    ASSERT_LT(bound, LOG_BUFFER_SIZE);
    std::size_t name = 1 + (std::size_t)(LOG_BUFFER_SIZE - bound);
    ASSERT_LT(name, 200u) << "move the project closer to the limit";
    Diag at, over;
    EXPECT_EQ(log_bound(load(log_project(name), at)), LOG_BUFFER_SIZE);
    EXPECT_TRUE(at.ok()) << at.errors[0];
    load(log_project(name + 1), over);
    ASSERT_EQ(over.errors.size(), 1u);
    EXPECT_NE(over.errors[0].find("the uninstall log of this installation could take 1048577 bytes"), std::string::npos)
        << over.errors[0];

    // A sparse file: its size counts, its bytes are never read.
    const std::string big = head + "[[files]]\nsource = \"big.bin\"\n";
    test::write_file(dir / "big.bin", "");
    Diag small;
    std::uint64_t overhead = image_size(load(big, small));
    ASSERT_TRUE(small.ok());
    for (std::uint64_t extra : {0, 1}) {
        ASSERT_EQ(truncate((dir / "big.bin").c_str(), (off_t)(kMaxImageSize - overhead + extra)), 0);
        Diag diag;
        EXPECT_EQ(image_size(load(big, diag)), kMaxImageSize + extra);
        EXPECT_EQ(diag.errors.size(), extra) << extra;
    }
}

}  // namespace
}  // namespace quorvel
