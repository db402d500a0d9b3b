/*
 * Tells a setup program from an installed uninstaller by where the PE sections end, and words the
 * reason when a file is not the kind asked for. Both checks start from that end: 0 means no PE
 * program, and other values are held against UNINSTALLER_SIZE and STUB_SIZE. The uninstaller check
 * goes on to parse the appended log, first its framing, then its texts. The setup check calls the
 * uninstaller check to recognise a file of the other kind; an empty answer means no objection.
 */
#include "tool/file_kind.h"

#include <algorithm>

#include "common/uninstall_log.h"
#include "common/package.h"
#include "tool/container.h"
#include "tool/pe_layout.h"
#include "tool/text.h"

namespace quorvel {
namespace {

using namespace pe;

const char kNotUninstaller[] = "is not an installed Quorvel Uninstall.exe";
const char kBareStub[] = "the size of build/win/setup.exe, which quorvel build writes packages behind";

// The first text of the log that is no text of the code page, named for a message; "" when
// all are. setup writes only names and paths it took from the package or from Windows,
// none of them empty where the log has no list end, and none with control characters.
std::string first_foreign_text(const LogView &v, int code_page)
{
    auto text_ok = [&](const char *s) { return *s && is_code_page_text(s, code_page); };
    if (!text_ok(v.product))
        return "the product name";
    const char *dir = v.install_dir;
    // A full path starts with a drive, as "C:\P" does, or with two backslashes, as "\\server\P"
    // does. Each && stops at the first mismatch, so a shorter string is not read past its ending
    // 0.
    bool full = (dir[0] && dir[1] == ':' && dir[2] == '\\') || (dir[0] == '\\' && dir[1] == '\\');
    if (!text_ok(dir) || !full)
        return "the install directory";
    int n = 0;
    // The count goes up before the text is tested, so messages number the entries from 1. An empty
    // string ends the list.
    for (char *e = v.files; *e; e = log_next_string(e))
        if (n++, !text_ok(e))
            return "file entry " + std::to_string(n);
    if (*v.group && !text_ok(v.group))
        return "the group folder";
    n = 0;
    for (char *e = v.links; *e; e = log_next_string(e))
        if (n++, !text_ok(e))
            return "shortcut " + std::to_string(n);
    unsigned char *cursor = v.registry;
    LogRegistryRecord r;
    n = 0;
    while (log_next_registry(&cursor, &r)) {
        n++;
        bool framing = (r.disposition == LOG_KEY_OPENED || r.disposition == LOG_KEY_CREATED) &&
                       r.root >= 0x80000000u && r.root <= 0x80000006u;
        if (!framing || !text_ok(r.subkey) || (r.value_kind == LOG_VALUE_NAMED && !text_ok(r.value_name)))
            return "registry record " + std::to_string(n);
    }
    return "";
}

}  // namespace

std::size_t pe_sections_end(const std::vector<std::uint8_t> &file)
{
    Headers h;
    if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z' || locate_headers(file, file.size(), &h))
        return 0;
    // Starts at the end of the section table, so a program without raw data still gives a nonzero
    // end.
    std::size_t end = h.table + h.count * kSectionHeaderSize;
    for (std::size_t i = 0; i < h.count; i++) {
        std::size_t at = h.table + i * kSectionHeaderSize;
        // Held in 64 bits so that pointer plus size cannot wrap. With the pointer 0x600 and the
        // size 0x1400 the section ends at 0x1A00, byte 6656.
        std::uint64_t raw = le32(file, at + kRawSizeOffset);
        if (raw)
            end = std::max<std::uint64_t>(end, le32(file, at + kRawPointerOffset) + raw);
    }
    return end;
}

std::string why_not_installed_uninstaller(const std::vector<std::uint8_t> &file, int code_page)
{
    std::size_t end = pe_sections_end(file);
    if (end == 0)
        return std::string(kNotUninstaller) + ": it is not a Windows program";
    if (end > UNINSTALLER_SIZE) {
        Decoded d;
        std::string why;
        if (decode_package(file, &d, &why))
            return "is a Quorvel setup program, not an installed Uninstall.exe; run `quorvel inspect`";
        if (end <= STUB_SIZE && file.size() == STUB_SIZE)
            return "is a setup program without a package (" + std::string(kBareStub) +
                   "), not an installed Uninstall.exe";
        return std::string(kNotUninstaller) + ": its program runs to byte " + std::to_string(end) +
               ", and the uninstaller's ends within the first " + std::to_string(UNINSTALLER_SIZE);
    }
    // Past this return at least one byte lies behind UNINSTALLER_SIZE, which the iterator
    // arithmetic for the log relies on.
    if (file.size() <= UNINSTALLER_SIZE)
        return "it is " + std::to_string(file.size()) + " bytes long and holds no uninstall log (the log starts at "
               "byte " + std::to_string(UNINSTALLER_SIZE) + ")";
    std::string damaged = std::string(kNotUninstaller) + ", or its uninstall log is damaged: ";
    // The registry cursor points into this copy, and its distance from the start is what measures
    // the log further down.
    std::vector<std::uint8_t> log(file.begin() + UNINSTALLER_SIZE, file.end());
    LogView v;
    if (log.size() > 0xFFFFFFFFu || !log_parse(log.data(), (unsigned)log.size(), &v))
        return damaged + "the log behind byte " + std::to_string(UNINSTALLER_SIZE) + " ends before its lists are closed";
    unsigned char *cursor = v.registry;
    LogRegistryRecord r;
    while (log_next_registry(&cursor, &r)) {
    }
    std::size_t used = (std::size_t)(cursor - log.data()) + 1;  // the 0 that ends the registry list
    if (used != log.size())
        return damaged + (log.size() - used == 1 ? std::string("1 byte follows") : std::to_string(log.size() - used) +
                          " bytes follow") + " the end of the log, where setup writes none";
    std::string foreign = first_foreign_text(v, code_page);
    // The returned wording is compared below: "the install directory" also comes back for a
    // relative path, so that message names both causes.
    if (!foreign.empty())
        return damaged + foreign + " is not a text of code page " + std::to_string(code_page) +
               (foreign == "the install directory" ? " or not a full path" : "") +
               " (for a product in another code page, give it with --code-page)";
    return "";
}

std::string why_not_setup_program(const std::vector<std::uint8_t> &file, int code_page)
{
    std::size_t end = pe_sections_end(file);
    if (end == 0)
        return "";  // locate_package names what the file lacks
    // An uninstaller whose log fails the check is not named as one here; it falls through to the
    // size tests.
    if (end <= UNINSTALLER_SIZE && why_not_installed_uninstaller(file, code_page).empty())
        return "is an installed Quorvel Uninstall.exe, not a setup program; run `quorvel log`";
    if (end <= UNINSTALLER_SIZE && file.size() == UNINSTALLER_SIZE)
        return "is an uninstaller without its log (the size of Quorvel's Uninstall.exe as it is built), not a "
               "setup program";
    if (end <= UNINSTALLER_SIZE || end > STUB_SIZE)
        return "is not a Quorvel setup program: its program runs to byte " + std::to_string(end) +
               ", and setup's ends within the first " + std::to_string(STUB_SIZE);
    // Here the end lies above UNINSTALLER_SIZE and at most at STUB_SIZE, whatever the file's
    // length or the state of its package.
    return "";
}

}  // namespace quorvel
