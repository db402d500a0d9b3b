// The pure parts of the installation: the position search, the "<SetupPath>" substitution,
// the link path rule, the install script reader and the install directory limit. Every string a function reads lives
// in a heap block of exactly its size, so AddressSanitizer stops any read past its NUL or
// any write past a 260-byte result buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/install/dir_limit.h"
#include "setup/install/link_path.h"
#include "setup/install/script.h"
#include "setup/install/setup_path.h"
#include "common/package.h"
#include "common/text.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A NUL-terminated copy of `s` in a block of exactly s.size() + 1 bytes.
std::unique_ptr<char[]> exact(const std::string &s)
{
    std::unique_ptr<char[]> p(new char[s.size() + 1]);
    s.copy(p.get(), s.size());
    p[s.size()] = 0;
    return p;
}

// A PATH_BUFFER block holding `s`.
std::unique_ptr<char[]> path_buffer(const std::string &s)
{
    std::unique_ptr<char[]> p(new char[PATH_BUFFER]);
    s.copy(p.get(), s.size());
    p[s.size()] = 0;
    return p;
}

const std::string kToken = SETUP_PATH_TOKEN;

// ---- position search ----

struct SearchCase {
    int start;
    std::string text;
    std::string pattern;
    int expected;
};

TEST(PositionSearch, Table)
{
    const SearchCase cases[] = {
        // the pattern not shorter than the text: -1, before the start is looked at
        { 1, "", kToken, -1 },
        { 1, "<SetupPath", kToken, -1 },
        { 1, kToken, kToken, -1 },
        { 0, kToken, kToken, -2 }, // the start is checked first
        { 1, "ab", "abc", -1 },
        { 5, "ab", "ab", -1 },
        // found
        { 1, "<SetupPath>x", kToken, 1 }, // 12 characters: searched
        { 1, "x<SetupPath>", kToken, 2 }, // the last position where it can start
        { 1, "C:\\<SetupPath>\\bin", kToken, 4 },
        { 1, "<SetupPath><SetupPath>", kToken, 1 }, // the first occurrence
        { 2, "<SetupPath><SetupPath>", kToken, 12 },
        { 12, "<SetupPath><SetupPath>", kToken, 12 }, // start on the last position
        { 1, "aaab", "ab", 3 }, // a partial match does not skip the next position
        { 2, "abab", "ab", 3 },
        // not found
        { 1, "<setuppath>x", kToken, 0 }, // case-sensitive
        { 1, "<SETUPPATH>>", kToken, 0 },
        { 1, "x<SetupPathX", kToken, 0 }, // breaks off at the last position
        { 1, "xx<SetupPath", kToken, 0 }, // runs into the end of the text
        { 1, "abcdefghijkl", kToken, 0 },
        { 3, "abab", "ab", 3 },
        // unusable start
        { 0, "x<SetupPath>", kToken, -2 },
        { -7, "x<SetupPath>", kToken, -2 },
        { 3, "x<SetupPath>", kToken, -2 }, // past t - n + 1
        { 4, "abab", "ab", -2 },
    };
    for (const SearchCase &c : cases) {
        auto text = exact(c.text);
        auto pattern = exact(c.pattern);
        EXPECT_EQ(position_search(c.start, text.get(), pattern.get()), c.expected)
            << "start " << c.start << " text '" << c.text << "' pattern '" << c.pattern << "'";
    }
}

// ---- substitution ----

enum Outcome { SAME, DIRECTORY, BUILT, REFUSED };

struct SubstituteCase {
    std::string s;
    std::string dir;
    Outcome outcome;
    std::string expected; // for BUILT
};

TEST(SetupPathSubstitute, Table)
{
    const std::string dir = "C:\\Program Files\\Demo";
    const std::string d255(255, 'd');
    const SubstituteCase cases[] = {
        { kToken, dir, DIRECTORY, "" },
        { kToken + "\\bin\\tool.exe", dir, BUILT, dir + "\\bin\\tool.exe" },
        { "before " + kToken + " after", dir, BUILT, "before " + dir + " after" },
        { "at the end " + kToken, dir, BUILT, "at the end " + dir },
        { "x" + kToken + "y" + kToken + "z", dir, BUILT, "x" + dir + "y" + kToken + "z" },
        { kToken + kToken, "D", BUILT, "D" + kToken },
        // left as they are
        { "", dir, SAME, "" },
        { "short", dir, SAME, "" },
        { "<setuppath>", dir, SAME, "" }, // 11 characters, not the token
        { "<SETUPPATH>\\bin", dir, SAME, "" },
        { "<SetupPath", dir, SAME, "" },
        { "12345678901", dir, SAME, "" },
        { "x<SetupPathX", dir, SAME, "" },
        { "data ending in <SetupPat", dir, SAME, "" },
        // results that reach the end of the 260-byte buffer
        { kToken + std::string(4, 'e'), d255, BUILT, d255 + std::string(4, 'e') }, // 259 bytes
        { kToken + std::string(5, 'e'), d255, REFUSED, "" }, // 260 would not fit
        { std::string(258, 'p') + kToken, "D", BUILT, std::string(258, 'p') + "D" },
        { std::string(259, 'p') + kToken, "D", REFUSED, "" },
        { std::string(300, 'p') + kToken, "D", REFUSED, "" }, // prefix alone too long
        { kToken, d255, DIRECTORY, "" }, // the directory itself always fits
    };
    for (const SubstituteCase &c : cases) {
        auto s = exact(c.s);
        auto d = exact(c.dir);
        std::unique_ptr<char[]> result(new char[PATH_BUFFER]);
        const char *r = setup_path_substitute(s.get(), d.get(), result.get());
        switch (c.outcome) {
        case SAME:
            EXPECT_EQ(r, s.get()) << "'" << c.s << "'";
            break;
        case DIRECTORY:
            EXPECT_EQ(r, d.get()) << "'" << c.s << "'";
            break;
        case BUILT:
            ASSERT_EQ(r, result.get()) << "'" << c.s << "'";
            EXPECT_EQ(std::string(r), c.expected) << "'" << c.s << "'";
            break;
        case REFUSED:
            EXPECT_EQ(r, nullptr) << "'" << c.s << "'";
            break;
        }
    }
}

// ---- link path ----

struct LinkCase {
    std::string folder;
    std::string target;
    bool fits;
    std::string expected;
};

TEST(LinkPath, Table)
{
    const std::string desk = "C:\\users\\root\\Desktop\\";
    const LinkCase cases[] = {
        { desk, "bin\\app.exe", true, desk + "app.lnk" },
        { desk, "app.exe", true, desk + "app.lnk" },
        { desk, "README", true, desk + "README.lnk" },
        { desk, "tool.x86.exe", true, desk + "tool.x86.lnk" },
        { desk, "a\\b\\c.txt", true, desk + "c.lnk" },
        { desk, "bin.v2\\tool", true, desk + "tool.lnk" }, // a dot in the target's folder
        { "C:\\users\\j.doe\\Desktop\\", "README", true, "C:\\users\\j.doe\\Desktop\\README.lnk" },
        { "C:\\users\\j.doe\\Desktop\\", "a.b\\c", true, "C:\\users\\j.doe\\Desktop\\c.lnk" },
        { desk, "name.", true, desk + "name.lnk" },
        { desk, ".profile", true, desk + ".lnk" },
        { desk, "x.lnk", true, desk + "x.lnk" },
        // the buffer's end: 259 characters fit, 260 do not
        { std::string(251, 'f'), "abcd.exe", true, std::string(251, 'f') + "abcd.lnk" },
        { std::string(252, 'f'), "abcd.exe", false, "" },
        { std::string(250, 'f'), "app.executable", true, std::string(250, 'f') + "app.lnk" },
        { std::string(255, 'f'), "abcd", false, "" },
        { std::string(255, 'f'), "abcde.x", false, "" }, // the name alone reaches the end
        { std::string(259, 'f'), "a", false, "" },
        { std::string(251, 'f'), "abcdefghijklmnopqrstuvwxyz", false, "" },
    };
    for (const LinkCase &c : cases) {
        auto link = path_buffer(c.folder);
        auto target = exact(c.target);
        bool fits = link_path_build(link.get(), target.get());
        EXPECT_EQ(fits, c.fits) << c.folder.size() << " + '" << c.target << "'";
        if (c.fits && fits)
            EXPECT_EQ(std::string(link.get()), c.expected) << "'" << c.target << "'";
    }
}

TEST(PathAppend, FitsUpTo259Characters)
{
    for (size_t have : { 0, 1, 200, 255, 258, 259 }) {
        for (size_t add : { 0, 1, 4, 60 }) {
            auto path = path_buffer(std::string(have, 'a'));
            auto tail = exact(std::string(add, 'b'));
            bool fits = have + add <= PATH_BUFFER - 1;
            EXPECT_EQ(path_append(path.get(), tail.get()), fits) << have << " + " << add;
            if (fits)
                EXPECT_EQ(std::string(path.get()), std::string(have, 'a') + std::string(add, 'b'));
        }
    }
}

// ---- the install script reader ----

struct Script {
    Bytes bytes;
    Script &str(const std::string &s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    Script &u8(unsigned char b)
    {
        bytes.push_back(b);
        return *this;
    }
    Script &u32(unsigned v)
    {
        for (int i = 0; i < 4; i++)
            bytes.push_back((unsigned char)(v >> (8 * i)));
        return *this;
    }
    Script &raw(const std::string &s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Script &file(const std::string &path, const std::string &content)
    {
        return str(path).u32((unsigned)content.size()).raw(content);
    }
};

// The script in a block of exactly its size, read as the installation reads it.
struct Reader {
    std::unique_ptr<unsigned char[]> image;
    ScriptCursor c;
    explicit Reader(const Bytes &b) : image(new unsigned char[b.size() ? b.size() : 1])
    {
        std::copy(b.begin(), b.end(), image.get());
        script_begin(&c, image.get(), image.get() + b.size());
    }
    size_t at() const { return c.p - image.get(); }
};

const unsigned kHklm = 0x80000002u;

TEST(ScriptReader, WorkedExample)
{
    const Bytes example = { 0x61, 0x2E, 0x74, 0x78, 0x74, 0x00, 0x03, 0x00, 0x00, 0x00, 0x61,
                            0x62, 0x63, 0x00, 0x44, 0x61, 0x2E, 0x74, 0x78, 0x74, 0x00, 0x00,
                            0x02, 0x00, 0x00, 0x80, 0x00, 0x4B, 0x00, 0x56, 0x00, 0x64, 0x00,
                            0x4F, 0x4B, 0x00, 0x00 };
    Reader rd(example);
    FileRecord f;
    bool last = false;
    ASSERT_TRUE(script_read_file(&rd.c, &f, &last));
    EXPECT_TRUE(last);
    EXPECT_STREQ(f.path, "a.txt");
    EXPECT_EQ(f.size, 3u);
    EXPECT_EQ(std::string((const char *)f.content, 3), "abc");
    EXPECT_EQ(rd.at(), 14u);

    ShortcutRecord s;
    ASSERT_TRUE(script_read_shortcut(&rd.c, &s));
    EXPECT_EQ(s.code, 'D');
    EXPECT_STREQ(s.text, "a.txt");
    EXPECT_FALSE(script_read_shortcut(&rd.c, &s));
    EXPECT_EQ(rd.at(), 22u);

    RegistryRecord r;
    ASSERT_TRUE(script_read_registry(&rd.c, &r));
    EXPECT_EQ(r.root, kHklm);
    EXPECT_EQ(r.type, REG_TYPE_STRING);
    EXPECT_STREQ(r.subkey, "K");
    EXPECT_EQ(r.name_kind, REG_NAME_NAMED);
    EXPECT_STREQ(r.name, "V");
    EXPECT_STREQ(r.data, "d");
    EXPECT_FALSE(script_read_registry(&rd.c, &r));
    EXPECT_EQ(rd.at(), 33u); // left on the finish text, its bytes unread

    const char *finish;
    unsigned char restart = 0xEE;
    ASSERT_TRUE(script_read_finish(&rd.c, &finish, &restart));
    EXPECT_STREQ(finish, "OK");
    EXPECT_EQ(restart, 0);
    EXPECT_FALSE(rd.c.bad);
    EXPECT_TRUE(script_check(rd.image.get(), rd.image.get() + example.size()));

    // Bytes behind the restart flag are no part of the script: its end stays where it was.
    Bytes longer = example;
    longer.insert(longer.end(), { 0x01, 0x00 });
    Reader more(longer);
    EXPECT_EQ(script_end(more.image.get(), more.image.get() + longer.size()), more.image.get() + example.size());
}

TEST(ScriptReader, OddButLegalFileSections)
{
    Script s;
    s.file("empty", "")                           // size 0: four zero bytes, then the next path
        .file("zeros", std::string("\0x\0", 3))   // begins and ends with a zero byte
        .file("sub\\dir\\z", std::string("\0", 1)) // only a zero byte
        .file("tail", std::string("ab\0\0", 4))
        .u8(0)  // end of the file section
        .u8(0)  // end of the shortcut section
        .str("") // empty finish text
        .u8(1);
    Reader rd(s.bytes);
    const std::vector<std::pair<std::string, std::string>> expected = {
        { "empty", "" }, { "zeros", std::string("\0x\0", 3) }, { "sub\\dir\\z", std::string("\0", 1) },
        { "tail", std::string("ab\0\0", 4) }
    };
    FileRecord f;
    bool last = false;
    for (size_t i = 0; i < expected.size(); i++) {
        ASSERT_TRUE(script_read_file(&rd.c, &f, &last)) << i;
        EXPECT_EQ(f.path, expected[i].first);
        EXPECT_EQ(std::string((const char *)f.content, f.size), expected[i].second);
        EXPECT_EQ(last, i + 1 == expected.size()) << i;
    }
    ShortcutRecord sc;
    EXPECT_FALSE(script_read_shortcut(&rd.c, &sc));
    RegistryRecord r;
    // the finish text is empty: the registry test would reach past the image, and the
    // missing bytes count as no root key
    EXPECT_FALSE(script_read_registry(&rd.c, &r));
    EXPECT_FALSE(rd.c.bad);
    const char *finish;
    unsigned char restart;
    ASSERT_TRUE(script_read_finish(&rd.c, &finish, &restart));
    EXPECT_STREQ(finish, "");
    EXPECT_EQ(restart, 1);
    EXPECT_TRUE(script_check(rd.image.get(), rd.image.get() + s.bytes.size()));
}

TEST(ScriptReader, ShortcutAndRegistryRecordsOfEveryKind)
{
    Script s;
    s.file("a", "A").u8(0);
    s.u8('G').str("Demo").u8('P').str("bin\\app.exe").u8('M').str("m").u8('S').str("s");
    s.u8('D').str("d").u8('Q').str("q").u8(0x7F); // any other byte ends the section
    s.u32(0x80000001u).u8(REG_TYPE_STRING).str("Software\\K").u8(REG_NAME_KEY_ONLY);
    s.u32(0x80000000u).u8(REG_TYPE_STRING).str(".demo").u8(REG_NAME_DEFAULT).str("Demo.File");
    s.u32(kHklm).u8(REG_TYPE_DWORD).str("Software\\K").str("Zero").u32(0);
    s.u32(0x80000006u).u8(REG_TYPE_DWORD).str("K").u8(REG_NAME_DEFAULT).u32(0x00FF0000u);
    s.u32(kHklm).u8(REG_TYPE_STRING).str("K").str("<SetupPath>").str("");
    s.str("X").u8(2); // a finish text of one character: three bytes are left
    Reader rd(s.bytes);
    FileRecord f;
    bool last;
    ASSERT_TRUE(script_read_file(&rd.c, &f, &last));
    ASSERT_TRUE(last);

    const std::string codes = "GPMSDQ";
    const char *texts[] = { "Demo", "bin\\app.exe", "m", "s", "d", "q" };
    ShortcutRecord sc;
    for (size_t i = 0; i < codes.size(); i++) {
        ASSERT_TRUE(script_read_shortcut(&rd.c, &sc)) << i;
        EXPECT_EQ(sc.code, (unsigned char)codes[i]);
        EXPECT_STREQ(sc.text, texts[i]);
    }
    EXPECT_FALSE(script_read_shortcut(&rd.c, &sc));
    EXPECT_FALSE(rd.c.bad);

    RegistryRecord r;
    ASSERT_TRUE(script_read_registry(&rd.c, &r));
    EXPECT_EQ(r.root, 0x80000001u);
    EXPECT_EQ(r.name_kind, REG_NAME_KEY_ONLY);
    EXPECT_STREQ(r.subkey, "Software\\K");

    ASSERT_TRUE(script_read_registry(&rd.c, &r));
    EXPECT_EQ(r.root, 0x80000000u);
    EXPECT_EQ(r.name_kind, REG_NAME_DEFAULT);
    EXPECT_EQ(r.name, nullptr);
    EXPECT_STREQ(r.data, "Demo.File");

    ASSERT_TRUE(script_read_registry(&rd.c, &r));
    EXPECT_EQ(r.type, REG_TYPE_DWORD);
    EXPECT_STREQ(r.name, "Zero");
    EXPECT_EQ(r.dword, 0u);

    ASSERT_TRUE(script_read_registry(&rd.c, &r));
    EXPECT_EQ(r.root, 0x80000006u);
    EXPECT_EQ(r.name_kind, REG_NAME_DEFAULT);
    EXPECT_EQ(r.dword, 0x00FF0000u);

    ASSERT_TRUE(script_read_registry(&rd.c, &r));
    EXPECT_STREQ(r.name, "<SetupPath>");
    EXPECT_STREQ(r.data, "");

    EXPECT_FALSE(script_read_registry(&rd.c, &r));
    EXPECT_FALSE(rd.c.bad);
    const char *finish;
    unsigned char restart;
    ASSERT_TRUE(script_read_finish(&rd.c, &finish, &restart));
    EXPECT_STREQ(finish, "X");
    EXPECT_EQ(restart, 2);
    EXPECT_TRUE(script_check(rd.image.get(), rd.image.get() + s.bytes.size()));
}

// Four bytes that are not a root key end the registry section, wherever they stand.
TEST(ScriptReader, RegistrySectionEndsAtAnyOtherFourBytes)
{
    const unsigned not_roots[] = { 0x7FFFFFFFu, 0x80000007u, 0x00000080u, 0xFFFFFFFFu };
    for (unsigned v : not_roots) {
        Script s;
        s.file("a", "").u8(0).u8(0).u32(v).u8(0).u8(0);
        Reader rd(s.bytes);
        FileRecord f;
        bool last;
        ShortcutRecord sc;
        RegistryRecord r;
        ASSERT_TRUE(script_read_file(&rd.c, &f, &last));
        EXPECT_FALSE(script_read_shortcut(&rd.c, &sc));
        size_t before = rd.at();
        EXPECT_FALSE(script_read_registry(&rd.c, &r)) << std::hex << v;
        EXPECT_EQ(rd.at(), before);
        EXPECT_FALSE(rd.c.bad);
    }
}

// A file path that setup could never create, even below a drive's root, is a damaged
// package: refused by the check, whether it is the first record or a later one, before any
// folder of it would be made.
TEST(ScriptReader, CheckRefusesAFilePathTooLongForAnyInstallDirectory)
{
    std::string deep;
    while (deep.size() < FILE_PATH_MAX - 1)
        deep += "a\\";
    deep.resize(FILE_PATH_MAX - 1);
    const struct {
        std::string path;
        bool accepted;
    } cases[] = {
        { std::string(FILE_PATH_MAX, 'x'), true },
        { std::string(FILE_PATH_MAX + 1, 'x'), false },
        { deep + "b", true },
        { deep + "bc", false },
        { std::string(1 << 20, '\\'), false },
    };
    for (const auto &t : cases) {
        for (bool second : { false, true }) {
            SCOPED_TRACE(testing::Message() << t.path.size() << " bytes, second " << second);
            Script s;
            if (second)
                s.file("first", "1");
            s.file(t.path, "abc").u8(0).u8(0).str("OK").u8(0);
            Reader rd(s.bytes);
            EXPECT_EQ(script_check(rd.image.get(), rd.image.get() + s.bytes.size()), t.accepted);
            FileRecord f;
            bool last = false;
            if (second)
                ASSERT_TRUE(script_read_file(&rd.c, &f, &last));
            EXPECT_EQ(script_read_file(&rd.c, &f, &last), t.accepted);
            EXPECT_EQ(rd.c.bad, !t.accepted);
        }
    }
}

TEST(ScriptReader, CheckRefusesAnEmptyFileSection)
{
    Script s;
    s.u8(0).u8(0).str("OK").u8(0);
    EXPECT_FALSE(script_check(s.bytes.data(), s.bytes.data() + s.bytes.size()));
}

// A prefix of a valid script is refused, and none is read past its end. The one kind of
// prefix that reads as a whole script ends three bytes into a root key: the registry test
// counts bytes missing at the image's end as no root key, and the key's first byte with
// the zero behind it then reads as a one-character finish text and a restart flag.
TEST(ScriptReader, CheckRefusesTruncations)
{
    Script s;
    s.file("dir\\a.txt", std::string("\0abc\0", 5)).file("b", "").u8(0);
    s.u8('G').str("Grp").u8('P').str("dir\\a.txt").u8(0);
    std::vector<size_t> roots;
    roots.push_back(s.bytes.size());
    s.u32(kHklm).u8(REG_TYPE_STRING).str("K").str("V").str("<SetupPath>\\x");
    roots.push_back(s.bytes.size());
    s.u32(kHklm).u8(REG_TYPE_DWORD).str("K").u8(REG_NAME_DEFAULT).u32(7);
    roots.push_back(s.bytes.size());
    s.u32(kHklm).u8(REG_TYPE_STRING).str("K2").u8(REG_NAME_KEY_ONLY);
    s.str("Done.").u8(1);
    for (size_t n = 0; n <= s.bytes.size(); n++) {
        bool whole = n == s.bytes.size();
        for (size_t r : roots)
            whole = whole || n == r + 3;
        std::unique_ptr<unsigned char[]> image(new unsigned char[n ? n : 1]);
        std::copy(s.bytes.begin(), s.bytes.begin() + n, image.get());
        EXPECT_EQ(script_check(image.get(), image.get() + n), whole) << "length " << n;
        EXPECT_EQ(script_end(image.get(), image.get() + n), whole ? image.get() + n : nullptr) << "length " << n;
    }
}

// ---- the install directory limit ----

const std::string kFinish = std::string("Done.\0\0", 7);

unsigned limit_of(const Script &s)
{
    Reader rd(s.bytes);
    return install_dir_limit(rd.c.p, rd.c.end);
}

// One file "a", the given shortcut and registry records, then the finish text.
Script with_records(const std::function<void(Script &)> &records)
{
    Script s;
    s.file("a", "x").u8(0);
    records(s);
    s.raw(kFinish);
    return s;
}

struct LimitCase {
    const char *what;
    Script script;
    unsigned limit;
    // with the limit, this string fits once the directory replaces its token; one byte more
    // and it does not (empty: the case is no string's)
    std::string value;
};

std::string x(size_t n) { return std::string(n, 'x'); }

TEST(InstallDirLimit, Table)
{
    auto file = [](const std::string &path) {
        Script s;
        s.file("a", "x").file(path, "").u8(0).u8(0).raw(kFinish);
        return s;
    };
    auto shortcuts = [](Script &s, std::initializer_list<std::pair<char, std::string>> links) {
        for (const auto &l : links)
            s.u8((unsigned char)l.first).str(l.second);
        s.u8(0);
    };
    auto value = [](Script &s, unsigned char type, const std::string &name, const std::string &data) {
        s.u32(kHklm).u8(type).str("Software\\K");
        if (name.empty())
            s.u8(REG_NAME_DEFAULT);
        else
            s.str(name);
        if (type == REG_TYPE_DWORD)
            s.u32(1);
        else
            s.str(data);
    };
    const std::string named = "v" + kToken + x(49);   // 61 bytes: the directory adds 50 less
    const LimitCase cases[] = {
        // "\"<dir>\\Uninstall.exe\"" in 259 bytes, whatever else is short
        { "uninstall command", with_records([&](Script &s) { s.u8(0); }), 243, "" },
        { "file of 15 bytes", file(x(15)), 243, "" },
        { "file of 16 bytes", file(x(16)), 242, "" },
        // the longest path a package may hold (a longer one is a damaged package, refused by
        // the script check before this is asked) leaves no room for a real directory
        { "file of FILE_PATH_MAX bytes", file(x(FILE_PATH_MAX)), PATH_BUFFER - 2 - FILE_PATH_MAX, "" },
        // each folder of a file at most 247 bytes: 200 + "\\" + the directory
        { "folder", file(x(200) + "\\f"), 46, "" },
        { "folder's file", file(x(150) + "\\" + x(90)), 17, "" },
        { "shortcut target", with_records([&](Script &s) { shortcuts(s, { { 'D', x(40) } }); }), 218, "" },
        { "group name", with_records([&](Script &s) { shortcuts(s, { { 'G', x(200) }, { 'P', "a" } }); }), 243, "" },
        { "string data", with_records([&](Script &s) { s.u8(0); value(s, REG_TYPE_STRING, "", kToken + "\\" + x(50)); }),
          208, kToken + "\\" + x(50) },
        { "value name", with_records([&](Script &s) { s.u8(0); value(s, REG_TYPE_STRING, named, "d"); }), 209, named },
        { "token twice", with_records([&](Script &s) { s.u8(0); value(s, REG_TYPE_STRING, "", kToken + kToken + x(40)); }),
          208, kToken + kToken + x(40) },
        { "data longer than any directory leaves",
          with_records([&](Script &s) { s.u8(0); value(s, REG_TYPE_STRING, "", kToken + x(260)); }), 0, "" },
        // no substitution: the token alone is the directory, other spellings stay as they are,
        // and a DWORD value's name is written as it stands
        { "token alone", with_records([&](Script &s) { s.u8(0); value(s, REG_TYPE_STRING, kToken, kToken); }), 243, "" },
        { "other case", with_records([&](Script &s) { s.u8(0); value(s, REG_TYPE_STRING, "", "<setuppath>" + x(200)); }),
          243, "" },
        { "DWORD name", with_records([&](Script &s) { s.u8(0); value(s, REG_TYPE_DWORD, kToken + x(200), ""); }), 243, "" },
        // the smallest room counts
        { "several", with_records([&](Script &s) {
              shortcuts(s, { { 'M', x(30) }, { 'Q', x(60) }, { 'S', x(45) } });
              value(s, REG_TYPE_STRING, "", kToken + x(100));
              value(s, REG_TYPE_STRING, "n", kToken + x(20));
          }), 159, kToken + x(100) },
    };
    for (const LimitCase &c : cases) {
        EXPECT_EQ(limit_of(c.script), c.limit) << c.what;
        if (c.value.empty())
            continue;
        char result[PATH_BUFFER];
        auto value_at_limit = exact(c.value);
        EXPECT_NE(setup_path_substitute(value_at_limit.get(), exact("C:\\" + x(c.limit - 3)).get(), result), nullptr)
            << c.what;
        EXPECT_EQ(setup_path_substitute(value_at_limit.get(), exact("C:\\" + x(c.limit - 2)).get(), result), nullptr)
            << c.what;
    }
}

// The limit reads the script as the installation does and never past the image: a prefix of
// a script gives at most the limit of the whole (records that are cut count for nothing).
TEST(InstallDirLimit, TruncatedScripts)
{
    Script s;
    s.file("dir\\a.txt", "abc").u8(0).u8('D').str("dir\\a.txt").u8(0);
    s.u32(kHklm).u8(REG_TYPE_STRING).str("K").str("V").str(kToken + x(60));
    s.raw(kFinish);
    unsigned whole = limit_of(s);
    EXPECT_EQ(whole, 199u);
    for (size_t n = 0; n < s.bytes.size(); n++) {
        Script cut;
        cut.bytes.assign(s.bytes.begin(), s.bytes.begin() + n);
        EXPECT_GE(limit_of(cut), whole) << "length " << n;
    }
}

} // namespace
