/*
 * Holds the fixed tables that tie names to numeric codes, for Windows systems, .NET versions,
 * folder tokens, shortcut kinds, banner alignments and registry roots, with the lookups in both
 * directions. The tables are private to this code; callers get most of them as a CodedTable, whose
 * methods scan the rows in order, while registry roots have functions of their own because each
 * has two names. System names also have a lenient search, find_system_alias, which folds the
 * spelling and then tries the main table before the aliases.
 */
#include "tool/coded.h"

#include <cstring>

#include "common/package.h"

namespace quorvel {
namespace {

// In the order of the flag bytes, newest first, as a project's authors think of them. Every
// Windows after Vista reports version 6 to a program whose manifest names no later system,
// as setup's does not, so one flag covers each family of version 6.
const CodedName kSystems[] = {
    {"server2008", SYS_SERVER6, "Windows Server 2008 and every later server"},
    {"vista", SYS_DESKTOP6, "Windows Vista, 7, 8, 10, 11: every desktop after XP"},
    {"server2003", SYS_NT52, "Windows Server 2003, XP x64"},
    {"xp", SYS_XP},
    {"2000", SYS_2000},
    {"nt4", SYS_NT4},
    {"nt351", SYS_NT351},
    {"me", SYS_ME},
    {"98", SYS_98},
    {"95", SYS_95},
};
static_assert(sizeof kSystems / sizeof kSystems[0] == SYS_FLAG_COUNT, "one name per system flag");

// Other ways to name a Windows, in the folded form that find_system_alias compares.
struct SystemAlias {
    // Must be in lower case, without spaces, hyphens or underscores and without a prefix that
    // find_system_alias strips; a row such as "win7" would never match.
    const char *folded;
    const char *windows;
    // Needs a row in kSystems, since find_system_alias turns the code back into that row's name
    // and looks the name up.
    unsigned code;
};
const SystemAlias kSystemAliases[] = {
    {"7", "Windows 7", SYS_DESKTOP6},
    {"8", "Windows 8", SYS_DESKTOP6},
    {"8.1", "Windows 8.1", SYS_DESKTOP6},
    {"10", "Windows 10", SYS_DESKTOP6},
    {"11", "Windows 11", SYS_DESKTOP6},
    {"2008", "Windows Server 2008", SYS_SERVER6},
    {"2008r2", "Windows Server 2008 R2", SYS_SERVER6},
    {"2012", "Windows Server 2012", SYS_SERVER6},
    {"2012r2", "Windows Server 2012 R2", SYS_SERVER6},
    {"2016", "Windows Server 2016", SYS_SERVER6},
    {"2019", "Windows Server 2019", SYS_SERVER6},
    {"2022", "Windows Server 2022", SYS_SERVER6},
    {"2003", "Windows Server 2003", SYS_NT52},
    {"2003r2", "Windows Server 2003 R2", SYS_NT52},
    {"xp64", "Windows XP x64", SYS_NT52},
    {"xpx64", "Windows XP x64", SYS_NT52},
    {"2k", "Windows 2000", SYS_2000},
    {"nt40", "Windows NT 4.0", SYS_NT4},
    {"nt4.0", "Windows NT 4.0", SYS_NT4},
    {"nt3.51", "Windows NT 3.51", SYS_NT351},
    {"millennium", "Windows Me", SYS_ME},
    {"98se", "Windows 98 SE", SYS_98},
};

const CodedName kDotnet[] = {
    {"none", DOTNET_NONE}, {"1.0", 1}, {"1.1", 2}, {"2.0", 3}, {"3.0", 4}, {"3.5", DOTNET_MAX},
};

// The braces are part of the name, so a lookup must include them.
const CodedName kFolderTokens[] = {
    {"{ProgramFiles}", FOLDER_PROGRAM_FILES},
    {"{CommonFiles}", FOLDER_COMMON_FILES},
    {"{Windows}", FOLDER_WINDOWS},
    {"{System}", FOLDER_SYSTEM},
    {"{Desktop}", FOLDER_DESKTOP},
    {"{Documents}", FOLDER_DOCUMENTS},
};

const CodedName kShortcutKinds[] = {
    {"group", SHORTCUT_GROUP},     {"programs", SHORTCUT_PROGRAMS}, {"startmenu", SHORTCUT_STARTMENU},
    {"startup", SHORTCUT_STARTUP}, {"desktop", SHORTCUT_DESKTOP},   {"quicklaunch", SHORTCUT_QUICKLAUNCH},
};

const CodedName kBannerAlignments[] = {
    {"left", BANNER_ALIGN_LEFT},
    {"center", BANNER_ALIGN_CENTER},
    {"right", BANNER_ALIGN_RIGHT},
};

// In the order of their values, ROOT_KEY_FIRST to ROOT_KEY_LAST.
const RootKey kRoots[] = {
    {"HKCR", "HKEY_CLASSES_ROOT", 0x80000000u},     {"HKCU", "HKEY_CURRENT_USER", 0x80000001u},
    {"HKLM", "HKEY_LOCAL_MACHINE", 0x80000002u},    {"HKU", "HKEY_USERS", 0x80000003u},
    {"HKPD", "HKEY_PERFORMANCE_DATA", 0x80000004u}, {"HKCC", "HKEY_CURRENT_CONFIG", 0x80000005u},
    {"HKDD", "HKEY_DYN_DATA", 0x80000006u},
};
static_assert(sizeof kRoots / sizeof kRoots[0] == ROOT_KEY_LAST - ROOT_KEY_FIRST + 1, "one row per root key");

}  // namespace

// The match is exact, case included, and null means no such name. find_system_alias returns the
// row after its temporary CodedTable is gone, so rows must live in the static arrays.
const CodedName *CodedTable::find(const std::string &name) const
{
    for (const CodedName &row : *this)
        if (name == row.name)
            return &row;
    return nullptr;
}

const char *CodedTable::name_of(unsigned code) const
{
    for (const CodedName &row : *this)
        if (code == row.code)
            return row.name;
    return nullptr;
}

// quote is put on both sides of each name; an empty string gives the bare names, but null is not
// allowed.
std::vector<std::string> CodedTable::names(const char *quote) const
{
    std::vector<std::string> out;
    for (const CodedName &row : *this)
        out.push_back(quote + std::string(row.name) + quote);
    return out;
}

std::vector<std::string> CodedTable::described_names() const
{
    std::vector<std::string> out;
    // A row without a covers text yields just its name, such as "xp"; the others add it in
    // parentheses.
    for (const CodedName &row : *this)
        out.push_back(row.covers ? std::string(row.name) + " (" + row.covers + ")" : std::string(row.name));
    return out;
}

CodedTable systems() { return CodedTable(kSystems); }

// Returns the kSystems row for a loosely written name, or null. "Microsoft Windows Server 2012 R2"
// folds to "microsoftwindowsserver2012r2", loses three prefixes and becomes "2012r2"; that alias
// leads to the "server2008" row, and *windows is set to "Windows Server 2012 R2".
const CodedName *find_system_alias(const std::string &written, std::string *windows)
{
    std::string folded;
    for (char c : written)
        if (c != ' ' && c != '-' && c != '_')
            folded += (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Each prefix is removed at most once, in this order. "windows" must come before "win", or
    // "windows7" would be left as "dows7".
    for (const char *prefix : {"microsoft", "windows", "win", "server"})
        if (folded.compare(0, std::strlen(prefix), prefix) == 0)
            folded.erase(0, std::strlen(prefix));
    // Stays empty when the folded name is itself in kSystems, as "Windows XP" is, and when nothing
    // matches. "server2008" loses its prefix and so is found as the alias "2008".
    windows->clear();
    if (const CodedName *row = systems().find(folded))
        return row;
    for (const SystemAlias &a : kSystemAliases)
        if (folded == a.folded) {
            *windows = a.windows;
            return systems().find(systems().name_of(a.code));
        }
    return nullptr;
}

CodedTable dotnet_versions() { return CodedTable(kDotnet); }
CodedTable folder_tokens() { return CodedTable(kFolderTokens); }
CodedTable shortcut_kinds() { return CodedTable(kShortcutKinds); }
CodedTable banner_alignments() { return CodedTable(kBannerAlignments); }

// Lists the short names only, though find_root_key accepts the long ones as well.
std::vector<std::string> root_key_names()
{
    std::vector<std::string> out;
    for (const RootKey &r : kRoots)
        out.push_back(r.short_name);
    return out;
}

const RootKey *find_root_key(const std::string &name)
{
    for (const RootKey &r : kRoots)
        if (name == r.short_name || name == r.long_name)
            return &r;
    return nullptr;
}

const char *root_key_name(std::uint32_t root)
{
    for (const RootKey &r : kRoots)
        if (root == r.value)
            return r.short_name;
    // A printable text instead of null, so the result can go straight into a message.
    return "?";
}

}  // namespace quorvel
