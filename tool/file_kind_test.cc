/*
 * Builds synthetic programs in memory and checks how they are told apart, with the message for
 * each refusal compared in full. A made-up PE image supplies the headers and the section ends, and
 * the log writer or the package builder supplies the data behind it. Several cases start from a
 * valid file and spoil it by one change, such as a byte dropped or a bit flipped, so that the
 * expected message can be traced to that change. No file is read from disk.
 */
#include "tool/file_kind.h"

#include <gtest/gtest.h>

#include "common/uninstall_log.h"
#include "lz.h"
#include "common/package.h"
#include "tool/container.h"

namespace quorvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as PE fields are stored. The buffer must already reach `at + 1`; nothing is
// grown.
void put16(Bytes &b, std::size_t at, unsigned v)
{
    b[at] = (std::uint8_t)v;
    b[at + 1] = (std::uint8_t)(v >> 8);
}
void put32(Bytes &b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A PE program of `size` bytes whose two sections end at `end`, as the linker lays out
// setup and the uninstaller: headers, then the sections, then zero bytes up to the size.
Bytes pe_program(std::size_t end, std::size_t size)
{
    // The size must cover the headers written below, and `end` must be at least 0x600, or the
    // subtraction for the last section wraps. Neither is checked.
    Bytes b(size, 0);
    b[0] = 'M';
    b[1] = 'Z';
    // The field at 0x3C gives the offset of the PE signature. The signature's last two bytes stay
    // 0 from the fill, and the file header follows at 0x84.
    put32(b, 0x3C, 0x80);
    b[0x80] = 'P';
    b[0x81] = 'E';
    put16(b, 0x84 + 2, 2);     // sections
    put16(b, 0x84 + 16, 0xE0); // optional header
    // The table follows the 20-byte file header and the optional header: 0x84 + 20 + 0xE0 is
    // 0x178. Each section header takes 40 bytes, with the raw size at 16 and the raw pointer at
    // 20.
    std::size_t table = 0x84 + 20 + 0xE0;
    put32(b, table + 16, 0x200);  // .text: 512 bytes at 0x400
    put32(b, table + 20, 0x400);
    // For an end of 6656 this is 6656 - 1536 = 5120 bytes.
    put32(b, table + 40 + 16, (std::uint32_t)(end - 0x600));  // the last section up to `end`
    put32(b, table + 40 + 20, 0x600);
    return b;
}

Bytes log_of(const char *product, const char *dir, const char *file)
{
    Bytes buffer(1024);
    LogWriter w;
    log_writer_init(&w, buffer.data(), (unsigned)buffer.size());
    log_append_string(&w, product);
    log_append_string(&w, dir);
    log_append_string(&w, file);
    log_close_list(&w);
    // An empty group folder, then a list of shortcuts closed with no entry in it. The strings and
    // lists must be written in the order in which the log is parsed.
    log_append_string(&w, "");
    log_close_list(&w);
    log_begin_registry(&w, LOG_KEY_CREATED, 0x80000002u, "Software\\P");
    log_end_registry(&w);
    log_finish(&w);
    // Cut to what was written: the unused rest of the 1024 bytes would count as bytes behind the
    // log.
    buffer.resize(w.cursor);
    return buffer;
}

Bytes installed(const Bytes &log)
{
    Bytes b = pe_program(6656, UNINSTALLER_SIZE);
    b.insert(b.end(), log.begin(), log.end());
    return b;
}

Bytes setup_program()
{
    Bytes image(100, 'x');
    return make_setup(pe_program(STUB_SIZE, STUB_SIZE), (std::uint32_t)image.size(),
                      lz::compress(image.data(), image.size(), lz::Options()));
}

TEST(FileKind, WhereTheSectionsEnd)
{
    EXPECT_EQ(pe_sections_end(pe_program(6656, UNINSTALLER_SIZE)), 6656u);
    EXPECT_EQ(pe_sections_end(pe_program(STUB_SIZE, STUB_SIZE + 10)), (std::size_t)STUB_SIZE);
    EXPECT_EQ(pe_sections_end(Bytes(STUB_SIZE, 'M')), 0u);
    Bytes cut = pe_program(6656, UNINSTALLER_SIZE);
    // 60000 headers of 40 bytes need 2,400,000 bytes, far more than the 8704 here.
    put16(cut, 0x84 + 2, 60000);  // more section headers than the file holds
    EXPECT_EQ(pe_sections_end(cut), 0u);
    for (std::size_t n : {0, 1, 2, 0x40, 0x84, 0x90})  // cut inside its headers
        EXPECT_EQ(pe_sections_end(Bytes(cut.begin(), cut.begin() + (long)n)), 0u) << n;
}

TEST(FileKind, AnInstalledUninstallerAndWhatIsNotOne)
{
    const std::string no = "is not an installed Quorvel Uninstall.exe";
    const std::string damaged = no + ", or its uninstall log is damaged: ";
    const std::string kOtherCodePage = " (for a product in another code page, give it with --code-page)";
    Bytes good = log_of("P", "C:\\P", "a.txt");
    Bytes trailing = installed(good);
    trailing.push_back(0);
    Bytes cut = installed(good);
    // Takes away the 0 that closes the registry list.
    cut.pop_back();
    struct Case {
        const char *name;
        Bytes file;
        std::string why;
    } cases[] = {
        {"installed", installed(good), ""},
        {"a network install directory", installed(log_of("P", "\\\\server\\P", "a.txt")), ""},
        {"not a program", Bytes(20000, 'x'), no + ": it is not a Windows program"},
        {"a setup program", setup_program(),
         "is a Quorvel setup program, not an installed Uninstall.exe; run `quorvel inspect`"},
        {"a setup program without a package", pe_program(STUB_SIZE, STUB_SIZE),
         "is a setup program without a package (the size of build/win/setup.exe, which quorvel build writes "
         "packages behind), not an installed Uninstall.exe"},
        {"another program", pe_program(40000, 50000),
         no + ": its program runs to byte 40000, and the uninstaller's ends within the first 8704"},
        {"no log", pe_program(6656, UNINSTALLER_SIZE),
         "it is 8704 bytes long and holds no uninstall log (the log starts at byte 8704)"},
        {"cut short", cut, damaged + "the log behind byte 8704 ends before its lists are closed"},
        {"bytes behind the log", trailing, damaged + "1 byte follows the end of the log, where setup writes none"},
        {"binary product", installed(log_of("P\x01", "C:\\P", "a.txt")),
         damaged + "the product name is not a text of code page 1252" + kOtherCodePage},
        {"relative install directory", installed(log_of("P", "P", "a.txt")),
         damaged + "the install directory is not a text of code page 1252 or not a full path" + kOtherCodePage},
        {"undefined byte in a file", installed(log_of("P", "C:\\P", "a\x81.txt")),
         damaged + "file entry 1 is not a text of code page 1252" + kOtherCodePage},
    };
    for (const Case &c : cases)
        EXPECT_EQ(why_not_installed_uninstaller(c.file, 1252), c.why) << c.name;
    // 0x81 leads a double-byte character in Shift-JIS.
    EXPECT_EQ(why_not_installed_uninstaller(installed(log_of("P", "C:\\P", "a\x81\x40.txt")), 932), "");
}

TEST(FileKind, WhatIsNoSetupProgram)
{
    EXPECT_EQ(why_not_setup_program(setup_program(), 1252), "");
    Bytes damaged = setup_program();
    // Flips one bit in the last byte, behind the stub, so the section end stays the same and the
    // shape still counts as setup's.
    damaged.back() ^= 1;
    EXPECT_EQ(why_not_setup_program(damaged, 1252), "");  // a setup program: its damage is the reason
    EXPECT_EQ(why_not_setup_program(Bytes(30000, 'x'), 1252), "");  // locate_package says it
    EXPECT_EQ(why_not_setup_program(installed(log_of("P", "C:\\P", "a.txt")), 1252),
              "is an installed Quorvel Uninstall.exe, not a setup program; run `quorvel log`");
    EXPECT_EQ(why_not_setup_program(pe_program(40000, 50000), 1252),
              "is not a Quorvel setup program: its program runs to byte 40000, and setup's ends within the first " +
                  std::to_string(STUB_SIZE));
    EXPECT_EQ(why_not_setup_program(pe_program(STUB_SIZE, STUB_SIZE), 1252), "");  // "too short" says it
    EXPECT_EQ(why_not_setup_program(pe_program(6656, UNINSTALLER_SIZE), 1252),
              "is an uninstaller without its log (the size of Quorvel's Uninstall.exe as it is built), not a setup "
              "program");
    // The program ends early enough for an uninstaller, but the zero bytes behind 8704 make no
    // valid log and the length is not that of the bare uninstaller.
    EXPECT_EQ(why_not_setup_program(pe_program(6656, 30000), 1252),
              "is not a Quorvel setup program: its program runs to byte 6656, and setup's ends within the first " +
                  std::to_string(STUB_SIZE));
}

}  // namespace
}  // namespace quorvel
