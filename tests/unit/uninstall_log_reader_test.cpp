// The uninstaller's side of the log: the framing of every element as the reader sees it,
// and damaged logs. Each log is parsed from a heap block of exactly its length, so the
// sanitizer reports any byte read past the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/uninstall_log.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Strings = std::vector<std::string>;

struct Record {
    char disposition;
    unsigned root;
    std::string subkey;
    LogValueKind kind;
    std::string name;
    bool operator==(const Record &o) const
    {
        return disposition == o.disposition && root == o.root && subkey == o.subkey && kind == o.kind &&
               name == o.name;
    }
};

std::ostream &operator<<(std::ostream &os, const Record &r)
{
    return os << r.disposition << " " << std::hex << r.root << std::dec << " " << r.subkey << " kind "
              << r.kind << " " << r.name;
}

// What the reader found, element by element.
struct Read {
    std::string product, dir, group;
    Strings files, links;
    std::vector<Record> registry;
};

// A log of exactly n bytes in a block of its own.
struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    unsigned size;
    Block(const unsigned char *p, unsigned n) : bytes(new unsigned char[n]), size(n)
    {
        std::copy(p, p + n, bytes.get());
    }
    explicit Block(const Bytes &b) : Block(b.data(), unsigned(b.size())) {}
};

// Parses and walks the whole log as the uninstaller does; false when log_parse refuses it.
bool read_log(Block &block, Read *out)
{
    LogView v;
    if (!log_parse(block.bytes.get(), block.size, &v))
        return false;
    unsigned char *end = block.bytes.get() + block.size;
    out->product = v.product;
    out->dir = v.install_dir;
    out->group = v.group;
    for (char *e = v.files; *e; e = log_next_string(e))
        out->files.push_back(e);
    for (char *e = v.links; *e; e = log_next_string(e))
        out->links.push_back(e);
    unsigned char *cursor = v.registry;
    LogRegistryRecord r;
    while (log_next_registry(&cursor, &r)) {
        EXPECT_LT(cursor, end);
        out->registry.push_back({ r.disposition, r.root, r.subkey, r.value_kind,
                                  r.value_kind == LOG_VALUE_NAMED ? r.value_name : "" });
        if (r.value_kind != LOG_VALUE_NAMED)
            EXPECT_EQ(r.value_name, nullptr);
    }
    EXPECT_EQ(*cursor, 0) << "the walk ends on the closing byte";
    EXPECT_LT(cursor, end);
    return true;
}

// Builds a log with the writer (the same code setup runs).
struct Log {
    Bytes buffer = Bytes(1 << 16);
    LogWriter w;
    Log() { log_writer_init(&w, buffer.data(), unsigned(buffer.size())); }
    Log &s(const std::string &text)
    {
        EXPECT_TRUE(log_append_string(&w, text.c_str()));
        return *this;
    }
    Log &close()
    {
        EXPECT_TRUE(log_close_list(&w));
        return *this;
    }
    Log &reg(char disposition, unsigned root, const std::string &subkey, LogValueKind kind = LOG_VALUE_NONE,
             const std::string &name = "")
    {
        EXPECT_TRUE(log_begin_registry(&w, disposition, root, subkey.c_str()));
        if (kind == LOG_VALUE_DEFAULT)
            EXPECT_TRUE(log_append_default_marker(&w));
        if (kind == LOG_VALUE_NAMED)
            EXPECT_TRUE(log_append_value_name(&w, name.c_str()));
        EXPECT_TRUE(log_end_registry(&w));
        return *this;
    }
    Bytes finish()
    {
        EXPECT_TRUE(log_finish(&w));
        return Bytes(buffer.begin(), buffer.begin() + w.cursor);
    }
};

Bytes raw(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A realistic log: sub-folders, a help file, a group with links, every kind of registry
// record, root keys whose bytes hold zeros.
Bytes realistic()
{
    return Log()
        .s("Quorvel Demo 1.0")
        .s("C:\\Program Files\\Quorvel Demo")
        .s("demo.exe")
        .s("Sub\\Docs\\Guide.HLP")
        .s("Sub\\readme.txt")
        .close()
        .s("C:\\users\\root\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvel Demo")
        .s("C:\\users\\root\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvel Demo\\Demo.lnk")
        .s("C:\\users\\root\\Desktop\\Demo.lnk")
        .close()
        .reg('C', 0x80000001u, "Software\\Quorvel Demo", LOG_VALUE_NAMED, "Path")
        .reg('O', 0x80000001u, "Software\\Quorvel Demo", LOG_VALUE_DEFAULT)
        .reg('O', 0x80000002u, "Software\\Quorvel Demo\\Settings")
        .reg('C', 0x80000000u, ".qvdemo", LOG_VALUE_DEFAULT)
        .reg('O', 0x80000002u, "Software\\Quorvel Demo", LOG_VALUE_NAMED, "C:\\Program Files\\Quorvel Demo")
        .finish();
}

TEST(UninstallLogReader, RealisticLogElementByElement)
{
    Block b(realistic());
    Read r;
    ASSERT_TRUE(read_log(b, &r));
    EXPECT_EQ(r.product, "Quorvel Demo 1.0");
    EXPECT_EQ(r.dir, "C:\\Program Files\\Quorvel Demo");
    EXPECT_EQ(r.files, (Strings{ "demo.exe", "Sub\\Docs\\Guide.HLP", "Sub\\readme.txt" }));
    EXPECT_EQ(r.group, "C:\\users\\root\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvel Demo");
    ASSERT_EQ(r.links.size(), 2u);
    EXPECT_EQ(r.links[1], "C:\\users\\root\\Desktop\\Demo.lnk");
    EXPECT_EQ(r.registry, (std::vector<Record>{
                              { 'C', 0x80000001u, "Software\\Quorvel Demo", LOG_VALUE_NAMED, "Path" },
                              { 'O', 0x80000001u, "Software\\Quorvel Demo", LOG_VALUE_DEFAULT, "" },
                              { 'O', 0x80000002u, "Software\\Quorvel Demo\\Settings", LOG_VALUE_NONE, "" },
                              { 'C', 0x80000000u, ".qvdemo", LOG_VALUE_DEFAULT, "" },
                              { 'O', 0x80000002u, "Software\\Quorvel Demo", LOG_VALUE_NAMED,
                                "C:\\Program Files\\Quorvel Demo" },
                          }));
}

// The layouts of the log's edge cases, as bytes, and what the reader makes of them.
TEST(UninstallLogReader, EdgeCasesByteByByte)
{
    struct Case {
        const char *what;
        std::string bytes;
        Read expected;
    };
    const std::string hklm("\x02\x00\x00\x80", 4), hkcr("\x00\x00\x00\x80", 4);
    const Case cases[] = {
        { "files only: four zero bytes after the last path", std::string("P\0D\0f\0\0\0\0\0", 11),
          { "P", "D", "", { "f" }, {}, {} } },
        { "nothing at all but the two names", std::string("P\0D\0\0\0\0\0", 8), { "P", "D", "", {}, {}, {} } },
        { "group without links: one zero after the slot",
          std::string("P\0D\0\0G\\Grp\0\0\0", 13), { "P", "D", "G\\Grp", {}, {}, {} } },
        { "links without a group: the slot is one zero",
          std::string("P\0D\0\0\0L1.lnk\0L2.lnk\0\0\0", 22), { "P", "D", "", {}, { "L1.lnk", "L2.lnk" }, {} } },
        { "a named value followed by further records",
          std::string("P\0D\0\0\0\0", 7) + "O" + hklm + std::string("K\0V\0\0", 5) + "C" + hklm +
              std::string("K2\0\0", 4) + std::string("\0", 1),
          { "P", "D", "", {}, {}, { { 'O', 0x80000002u, "K", LOG_VALUE_NAMED, "V" },
                                    { 'C', 0x80000002u, "K2", LOG_VALUE_NONE, "" } } } },
        { "dword or key-only: the separator follows the subkey",
          std::string("P\0D\0\0\0\0", 7) + "C" + hklm + std::string("K\0\0\0", 4),
          { "P", "D", "", {}, {}, { { 'C', 0x80000002u, "K", LOG_VALUE_NONE, "" } } } },
        { "the default value marker, then a record under a root with zero bytes",
          std::string("P\0D\0\0\0\0", 7) + "O" + hklm + std::string("K\0\x01\0", 4) + "C" + hkcr +
              std::string(".x\0\x01\0\0", 6),
          { "P", "D", "", {}, {}, { { 'O', 0x80000002u, "K", LOG_VALUE_DEFAULT, "" },
                                    { 'C', 0x80000000u, ".x", LOG_VALUE_DEFAULT, "" } } } },
        { "a substituted value name with the install directory in it",
          std::string("P\0C:\\App\0\0\0\0", 12) + "O" + hklm + std::string("K\0C:\\App\\x\0\0\0", 13),
          { "P", "C:\\App", "", {}, {}, { { 'O', 0x80000002u, "K", LOG_VALUE_NAMED, "C:\\App\\x" } } } },
        { "two records for one new key: C, then O",
          std::string("P\0D\0\0\0\0", 7) + "C" + hklm + std::string("K\0A\0\0", 5) + "O" + hklm +
              std::string("K\0B\0\0\0", 6),
          { "P", "D", "", {}, {}, { { 'C', 0x80000002u, "K", LOG_VALUE_NAMED, "A" },
                                    { 'O', 0x80000002u, "K", LOG_VALUE_NAMED, "B" } } } },
        { "an install directory with a trailing backslash stays as logged",
          std::string("P\0C:\\App\\\0a\0\0\0\0\0", 16), { "P", "C:\\App\\", "", { "a" }, {}, {} } },
        { "an empty product name and subkey are still framed",
          std::string("\0D\0\0\0\0", 6) + "O" + hklm + std::string("\0\0\0", 3),
          { "", "D", "", {}, {}, { { 'O', 0x80000002u, "", LOG_VALUE_NONE, "" } } } },
    };
    for (const Case &c : cases) {
        Block b(raw(c.bytes));
        Read r;
        ASSERT_TRUE(read_log(b, &r)) << c.what;
        EXPECT_EQ(r.product, c.expected.product) << c.what;
        EXPECT_EQ(r.dir, c.expected.dir) << c.what;
        EXPECT_EQ(r.files, c.expected.files) << c.what;
        EXPECT_EQ(r.group, c.expected.group) << c.what;
        EXPECT_EQ(r.links, c.expected.links) << c.what;
        EXPECT_EQ(r.registry, c.expected.registry) << c.what;
    }
}

// The writer and the reader agree on the edge cases written through the operations.
TEST(UninstallLogReader, WriterOutputReadsBack)
{
    Block b(Log().s("P").s("D").s("f").close().s("").close().reg('C', 0x80000001u, "K").finish());
    Read r;
    ASSERT_TRUE(read_log(b, &r));
    EXPECT_EQ(r.files, Strings{ "f" });
    EXPECT_EQ(r.registry, (std::vector<Record>{ { 'C', 0x80000001u, "K", LOG_VALUE_NONE, "" } }));
}

// Every proper prefix of a valid log is a log that ends before its lists are closed.
TEST(UninstallLogReader, EveryTruncationIsRefused)
{
    Bytes full = realistic();
    for (unsigned n = 0; n < full.size(); n++) {
        Block b(full.data(), n);
        LogView v;
        EXPECT_FALSE(log_parse(b.bytes.get(), n, &v)) << "accepted the first " << n << " of " << full.size()
                                                      << " bytes";
    }
    Block whole(full);
    Read r;
    EXPECT_TRUE(read_log(whole, &r));
}

// Records whose separator is not where the framing puts it.
TEST(UninstallLogReader, MisplacedSeparatorsAreRefused)
{
    const std::string head("P\0D\0\0\0\0", 7), hklm("\x02\x00\x00\x80", 4);
    const std::string bad[] = {
        head + "O" + hklm + std::string("K\0\x01X\0", 5), // marker not followed by the separator
        head + "O" + hklm + std::string("K\0V\0X\0", 6), // name not followed by the separator
        head + "O" + hklm + std::string("K\0V\0", 4), // ends after the name
        head + "O" + hklm, // ends after the root key
        head + "O" + std::string("\x02\x00", 2), // ends inside the root key
        std::string("P\0D\0\0\0", 6), // no registry list at all
    };
    for (const std::string &s : bad) {
        Block b(raw(s));
        LogView v;
        EXPECT_FALSE(log_parse(b.bytes.get(), b.size, &v)) << testing::PrintToString(s);
    }
}

// Arbitrary bytes: log_parse never reads past the end, and whatever it accepts can be
// walked to its closing byte inside the block.
TEST(UninstallLogReader, RandomBytesStayInBounds)
{
    unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    unsigned accepted = 0;
    for (int round = 0; round < 20000; round++) {
        unsigned n = rng() % 64;
        Bytes b(n);
        // mostly zeros, markers and a few letters, so that framings come out often
        for (auto &c : b) {
            unsigned k = rng() % 8;
            c = k < 3 ? 0 : k == 3 ? 1 : k == 4 ? 0x80 : (unsigned char)('A' + rng() % 4);
        }
        Block block(b);
        Read r;
        if (read_log(block, &r))
            accepted++;
    }
    EXPECT_GT(accepted, 100u) << "the generator should produce valid framings too";
}

} // namespace
