// quorvel log run as a user runs it, on build/win/Uninstall.exe with logs behind it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/package.h"
#include "common/uninstall_log.h"
#include "tool/blackbox_support.h"

namespace quorvel {
namespace {

using namespace test;  // the tool, its inputs and the shell (blackbox_support.h)

// Checks the text and the JSON output against one made-up installation, then feeds the command
// logs that are cut short or absent. The input is an uninstaller of UNINSTALLER_SIZE bytes with
// the log right behind it.
TEST(BlackBox, LogPrintsWhatTheUninstallerRemoves)
{
    Bytes file;
    // A fatal failure inside a helper returns only from the helper; without this wrapper the test
    // would run on with an incomplete file.
    ASSERT_NO_FATAL_FAILURE(make_installed_uninstaller(&file));
    Bytes uninstaller(file.begin(), file.begin() + UNINSTALLER_SIZE);
    TempDir dir;
    test::write_bytes(dir / "Uninstall.exe", file);
    std::string out, err;
    ASSERT_EQ(run(kTool + " log " + q(dir / "Uninstall.exe"), &out, &err), 0) << err;
    // Compared whole, so order and spacing count. The heading says 4 files over five lines, as the
    // .gid index belongs to Guide.HLP and is no entry of its own. The three registry records cover
    // a key that setup created, an existing key whose default value was set, and an existing key
    // without a value to remove.
    EXPECT_EQ(out,
              "product        Quorvel Demo\n"
              "install dir    C:\\Program Files\\Quorvel Demo\n"
              "files (4), relative to the install directory, with their folders when empty:\n"
              "  bin\\demo.cmd\n"
              "  Docs\\Guide.HLP\n"
              "  docs\\guide.gid (its help index, when present)\n"
              "  readme.txt\n"
              "  hlp\n"
              "then Uninstall.exe and the install directory when empty\n"
              "shortcuts (1):\n"
              "  C:\\Start\\Programs\\Quorvel Demo\\demo.lnk\n"
              "group folder   C:\\Start\\Programs\\Quorvel Demo (when empty)\n"
              "registry (3):\n"
              "  HKLM\\Software\\Quorvel Demo: value \"InstallDir\", then the key (setup created it)\n"
              "  HKCU\\Software\\Quorvel Demo: the default value\n"
              "  HKLM\\Software\\Other: nothing (the key existed before)\n"
              "uninstall key  HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel Demo\n");
    // The same log as data. A record without a value gives null, while the default value gives
    // "(default)", so the two stay apart. A file without a help index has null there, and log_size
    // counts the bytes behind the uninstaller.
    ASSERT_EQ(run(kTool + " log --json " + q(dir / "Uninstall.exe"), &out, &err), 0) << err;
    EXPECT_EQ(parse_document(out),
              ordered_json({{"product", "Quorvel Demo"},
                            {"install_dir", "C:\\Program Files\\Quorvel Demo"},
                            {"files", ordered_json::array({{{"path", "bin\\demo.cmd"}, {"help_index", nullptr}},
                                                           {{"path", "Docs\\Guide.HLP"}, {"help_index", "docs\\guide.gid"}},
                                                           {{"path", "readme.txt"}, {"help_index", nullptr}},
                                                           {{"path", "hlp"}, {"help_index", nullptr}}})},
                            {"group", "C:\\Start\\Programs\\Quorvel Demo"},
                            {"links", {"C:\\Start\\Programs\\Quorvel Demo\\demo.lnk"}},
                            {"registry", ordered_json::array({{{"disposition", "created"},
                                                               {"root", "HKLM"},
                                                               {"key", "Software\\Quorvel Demo"},
                                                               {"value", "InstallDir"}},
                                                              {{"disposition", "opened"},
                                                               {"root", "HKCU"},
                                                               {"key", "Software\\Quorvel Demo"},
                                                               {"value", "(default)"}},
                                                              {{"disposition", "opened"},
                                                               {"root", "HKLM"},
                                                               {"key", "Software\\Other"},
                                                               {"value", nullptr}}})},
                            {"uninstall_key", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel Demo"},
                            {"log_size", file.size() - UNINSTALLER_SIZE}}))
        << out;

    // Cut inside its lists, the log is refused at every length.
    for (std::size_t cut = UNINSTALLER_SIZE; cut < file.size(); cut += 7) {
        // The first cut falls at UNINSTALLER_SIZE and leaves no log at all; the later ones keep 7,
        // 14, 21 bytes of it and so on, each short of the full log.
        test::write_bytes(dir / "cut.exe", Bytes(file.begin(), file.begin() + (long)cut));
        EXPECT_EQ(run(kTool + " log " + q(dir / "cut.exe"), &out, &err), 1) << cut;
    }
    // The message has 8704 twice because the log would start exactly where this file ends. The
    // number is spelled out there, so it has to follow UNINSTALLER_SIZE.
    test::write_bytes(dir / "plain.exe", uninstaller);
    EXPECT_EQ(run(kTool + " log " + q(dir / "plain.exe"), &out, &err), 1);
    EXPECT_EQ(err, "quorvel: " + (dir / "plain.exe").string() + ": it is 8704 bytes long and holds no uninstall log "
                   "(the log starts at byte 8704)\n");
}

TEST(BlackBox, LogNamesAKeyThatAnEarlierRecordCreated)
{
    // The key of the first record again, which setup found open because it had created it.
    Bytes file;
    // The callback adds three records behind the three that the helper writes, which is why the
    // output counts six. Each record is opened, given its value names if it has some, and closed
    // before the next one.
    ASSERT_NO_FATAL_FAILURE(make_installed_uninstaller(&file, [](LogWriter &w) {
        // 0x80000002 is HKLM and 0x80000001 is HKCU. The key is spelled SOFTWARE here and Software
        // in record 1, and the output still ties the two together: registry key names do not
        // depend on case.
        EXPECT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000002u, "SOFTWARE\\Quorvel Demo"));
        EXPECT_TRUE(log_append_value_name(&w, "Version"));
        EXPECT_TRUE(log_end_registry(&w));
        // No value name this time: the record has nothing of its own to remove, and the key goes
        // with record 1, hence "nothing more" where an unrelated key has "nothing".
        EXPECT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000002u, "Software\\Quorvel Demo"));
        EXPECT_TRUE(log_end_registry(&w));
        EXPECT_TRUE(log_begin_registry(&w, LOG_KEY_OPENED, 0x80000001u, "Software\\Other"));  // another root
        EXPECT_TRUE(log_end_registry(&w));
    }));
    TempDir dir;
    test::write_bytes(dir / "Uninstall.exe", file);
    std::string out, err;
    ASSERT_EQ(run(kTool + " log " + q(dir / "Uninstall.exe"), &out, &err), 0) << err;
    // Only the registry part is compared. Should the uninstall key line be absent, substr runs to
    // the end of the output and the comparison fails.
    std::size_t from = out.find("registry (6):\n"), to = out.find("uninstall key  ");
    ASSERT_NE(from, std::string::npos) << out;
    EXPECT_EQ(out.substr(from, to - from),
              "registry (6):\n"
              "  HKLM\\Software\\Quorvel Demo: value \"InstallDir\", then the key (setup created it)\n"
              "  HKCU\\Software\\Quorvel Demo: the default value\n"
              "  HKLM\\Software\\Other: nothing (the key existed before)\n"
              "  HKLM\\SOFTWARE\\Quorvel Demo: value \"Version\" (setup created the key, in record 1, which removes it)\n"
              "  HKLM\\Software\\Quorvel Demo: nothing more (setup created the key, in record 1, which removes it)\n"
              "  HKCU\\Software\\Other: nothing (the key existed before)\n");
}

// The log holds its texts in the code page that setup ran in; --json gives them as UTF-8,
// converted from the --code-page that the user names. (A log with bytes that the code page
// does not define is refused as no log of setup's: file_kind_test.)
TEST(BlackBox, LogJsonGivesTheTextsInUtf8)
{
    struct Case {
        int code_page;
        // The same text twice, as the log holds it and as JSON must give it. The first row also
        // has quotes and a backslash, which JSON must escape; in the last row two bytes make one
        // character, so a conversion byte by byte would fail.
        const char *bytes, *utf8;
    } cases[] = {
        {1252, "Caf\xE9 \x80 \"q\" \\", "Caf\xC3\xA9 \xE2\x82\xAC \"q\" \\"},
        {1251, "\xC6", "\xD0\x96"},
        {932, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
    };
    Bytes uninstaller = test::read_bytes(QV_UNINSTALL_EXE);
    // Checked before the resize, which would pad a shorter file with zeros instead of cutting it.
    // The log must begin exactly at UNINSTALLER_SIZE.
    ASSERT_GE(uninstaller.size(), (std::size_t)UNINSTALLER_SIZE);
    uninstaller.resize(UNINSTALLER_SIZE);
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        // The writer is given this memory and its size, so the buffer has to outlive it; 256 bytes
        // are ample for two short strings and two empty lists.
        Bytes buffer(256);
        LogWriter w;
        log_writer_init(&w, buffer.data(), (unsigned)buffer.size());
        // The calls follow the order of the log, product name first and install folder second, and
        // the chain stops at the first one that fails. Both lists are closed without an entry, and
        // no registry record is written.
        ASSERT_TRUE(log_append_string(&w, c.bytes) && log_append_string(&w, "C:\\P") && log_close_list(&w) &&
                    log_append_string(&w, "") && log_close_list(&w) && log_finish(&w));
        Bytes file = uninstaller;
        // Only the part up to the cursor was written; the rest of the 256 bytes must not reach the
        // file.
        file.insert(file.end(), buffer.begin(), buffer.begin() + w.cursor);
        test::write_bytes(dir / "Uninstall.exe", file);
        std::string out, err;
        ASSERT_EQ(run(kTool + " log --json --code-page " + std::to_string(c.code_page) + " " + q(dir / "Uninstall.exe"),
                      &out, &err),
                  0)
            << err;
        ordered_json doc = parse_document(out);
        EXPECT_EQ(doc["product"], c.utf8);
        // The name of the uninstall key ends in the product name, so the conversion has to reach
        // this text too.
        EXPECT_EQ(doc["uninstall_key"],
                  std::string("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + c.utf8);
    }
}

}  // namespace
}  // namespace quorvel
