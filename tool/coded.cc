#include "tool/coded.h"

#include "common/package.h"

namespace quorvel {
namespace {

// In the order of the flag bytes, newest first, as a project's authors think of them.
const CodedName kSystems[] = {
    {"server2008", SYS_SERVER6},
    {"vista", SYS_DESKTOP6},
    {"server2003", SYS_NT52},
    {"xp", SYS_XP},
    {"2000", SYS_2000},
    {"nt4", SYS_NT4},
    {"nt351", SYS_NT351},
    {"me", SYS_ME},
    {"98", SYS_98},
    {"95", SYS_95},
};
static_assert(sizeof kSystems / sizeof kSystems[0] == SYS_FLAG_COUNT, "one name per system flag");

const CodedName kDotnet[] = {
    {"none", DOTNET_NONE}, {"1.0", 1}, {"1.1", 2}, {"2.0", 3}, {"3.0", 4}, {"3.5", DOTNET_MAX},
};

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

std::vector<std::string> CodedTable::names(const char *quote) const
{
    std::vector<std::string> out;
    for (const CodedName &row : *this)
        out.push_back(quote + std::string(row.name) + quote);
    return out;
}

CodedTable systems() { return CodedTable(kSystems); }
CodedTable dotnet_versions() { return CodedTable(kDotnet); }
CodedTable folder_tokens() { return CodedTable(kFolderTokens); }
CodedTable shortcut_kinds() { return CodedTable(kShortcutKinds); }
CodedTable banner_alignments() { return CodedTable(kBannerAlignments); }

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
    return "?";
}

}  // namespace quorvel
