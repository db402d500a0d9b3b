#include "tool/limits.h"

#include <algorithm>
#include <map>

#include "common/windows_paths.h"
#include "setup/install/link_path.h"
#include "setup/install/script.h"
#include "common/package.h"
#include "tool/coded.h"
#include "tool/image.h"
#include "common/text.h"
#include "setup/runtime.h"
#include "tool/text.h"
#include "tool/win_path.h"

namespace quorvel {
namespace {

// The longest path that setup's 260-byte buffers hold, without the NUL.
constexpr std::size_t kPathMax = PATH_BUFFER - 1;
// "\"<install dir>\\Uninstall.exe\"": the uninstall command that setup registers.
constexpr std::size_t kUninstallCommandExtra = 1 + 14 + 1;

std::uint64_t string_size(const std::string &s) { return s.size() + 1; }

// The shortcut's file name by setup's own rule; empty when the name alone would not fit
// setup's path buffer, which a source file's name (255 bytes at most here) never reaches.
std::string link_name(const std::string &target)
{
    char link[PATH_BUFFER] = "";
    return link_path_build(link, target.c_str()) ? std::string(link) : std::string();
}

std::size_t substituted_length(const std::string &s, std::size_t install_dir)
{
    std::size_t at = s.find(SETUP_PATH_TOKEN);
    if (at == std::string::npos)
        return s.size();
    return s.size() - SETUP_PATH_TOKEN_LEN + install_dir;
}

// The message key of `field` ("key", "name", "string") of a registry record: the
// project's own entry is "registry[2]", a value of the Add/Remove Programs entry is
// already named by its [product] key ("product.url").
std::string field_of(const RegistryEntry &r, const char *field)
{
    return !r.where.empty() && r.where.back() == ']' ? r.where + "." + field : r.where;
}

// UTF-16 units of code page text: what the NT family counts as characters. Every
// character of an ANSI code page lies in the Basic Multilingual Plane.
std::size_t characters(const std::string &text, int code_page)
{
    std::size_t n = 0;
    for (unsigned char c : from_code_page(text, code_page))
        n += (c & 0xC0) != 0x80;
    return n;
}

// The Windows versions that a project's setup runs on, as the registry limits group them.
struct Systems {
    bool win95 = false;
    bool nine_x = false;        // 95, 98, Me
    bool nt_before_xp = false;  // NT 3.51, 4.0, 2000
    bool nt = false;
};

Systems systems_of(const Project &p)
{
    auto on = [&](int flag) { return p.all_systems == 1 || p.system_flags[flag] == 1; };
    Systems s;
    s.win95 = on(SYS_95);
    s.nine_x = s.win95 || on(SYS_98) || on(SYS_ME);
    s.nt_before_xp = on(SYS_NT351) || on(SYS_NT4) || on(SYS_2000);
    s.nt = s.nt_before_xp || on(SYS_XP) || on(SYS_NT52) || on(SYS_DESKTOP6) || on(SYS_SERVER6);
    return s;
}

constexpr std::uint32_t kPerformanceData = ROOT_KEY_FIRST + 4;  // HKEY_PERFORMANCE_DATA
const char kLeave9x[] = " (or leave 95, 98 and me out of requirements.systems)";

// Each level of the key's path against the key name limit, and the number of levels.
void check_key(const Project &p, const Systems &sys, const RegistryEntry &r, Diag &diag)
{
    const std::string key = field_of(r, "key");
    std::string utf8 = from_code_page(r.subkey, p.code_page);  // a '\' byte in UTF-8 is always one
    std::size_t levels = 0;
    for (std::size_t at = 0; at <= utf8.size(); levels++) {
        std::size_t end = std::min(utf8.find('\\', at), utf8.size());
        std::string level = utf8.substr(at, end - at);
        at = end + 1;
        std::string bytes = to_code_page(level, p.code_page).value_or(level);
        if (sys.nine_x && bytes.size() > kKeyNameMax)
            diag.error(key + ": the level \"" + level + "\" is " + std::to_string(bytes.size()) +
                       " bytes long in code page " + std::to_string(p.code_page) +
                       "; Windows 95, 98 and Me hold a key name of at most " + std::to_string(kKeyNameMax) +
                       ": shorten it" + kLeave9x);
        else if (characters(bytes, p.code_page) > kKeyNameMax)
            diag.error(key + ": the level \"" + level + "\" is " + std::to_string(characters(bytes, p.code_page)) +
                       " characters long; Windows holds a key name of at most " + std::to_string(kKeyNameMax) +
                       ": shorten it");
    }
    if (levels > kKeyLevelsMax)
        diag.error(key + ": has " + std::to_string(levels) + " levels; setup creates the key in one call, and one "
                   "call creates at most " + std::to_string(kKeyLevelsMax) + ": use a shorter path");
    // The roots that one family lacks (the Windows 2000 documentation of RegCreateKeyEx
    // gives HKEY_PERFORMANCE_DATA for NT and 2000 alone, HKEY_DYN_DATA for 95 and 98 alone):
    // on the other, setup writes nothing there. A setup that runs on both families still
    // does its work on one, so there it is only a warning.
    bool dyn = r.root == ROOT_KEY_LAST, perf = r.root == kPerformanceData;
    if ((dyn && sys.nt) || (perf && sys.nine_x)) {
        std::string what = field_of(r, "root") + ": " + root_key_name(r.root) +
                           (dyn ? " exists only on Windows 95, 98 and Me; on the NT family setup writes nothing "
                                  "there: use another root, or list only 95, 98 and me in requirements.systems"
                                : " exists only on the NT family; on Windows 95, 98 and Me setup writes nothing "
                                  "there: use another root, or leave 95, 98 and me out of requirements.systems");
        if (sys.nine_x && sys.nt)
            diag.warn(what);
        else
            diag.error(what);
    }
}

// A value's name (`length` bytes once <SetupPath> is replaced) against the value name limits.
void check_value_name(const Project &p, const Systems &sys, const RegistryEntry &r, std::size_t length,
                      Diag &diag)
{
    const std::string key = field_of(r, "name");
    const std::string bytes = " is " + std::to_string(length) + " bytes long in code page " + std::to_string(p.code_page);
    if (sys.nine_x && length > kValueNameMax9x)
        diag.error(key + ":" + bytes + "; Windows 95, 98 and Me hold a value name of at most " +
                   std::to_string(kValueNameMax9x) + ": shorten it" + kLeave9x);
    else if (sys.nt_before_xp && length > kValueNameMaxAnsiNt)
        diag.error(key + ":" + bytes + "; Windows NT 3.51, NT 4.0 and 2000 hold a value name of at most " +
                   std::to_string(kValueNameMaxAnsiNt) + ": shorten it");
    else if (characters(r.name, p.code_page) > kValueNameMax)
        diag.error(key + ": is " + std::to_string(characters(r.name, p.code_page)) +
                   " characters long; Windows holds a value name of at most " + std::to_string(kValueNameMax) +
                   ": shorten it");
}

// String data without <SetupPath> (which is held to setup's path buffer) against the value size limits.
void check_value_data(const Project &p, const Systems &sys, const RegistryEntry &r, Diag &diag)
{
    const std::string key = field_of(r, "string");
    std::size_t utf16 = 2 * (characters(r.data, p.code_page) + 1);
    if (sys.nine_x && r.data.size() + 1 > kValueDataMax9x)
        diag.error(key + ": takes " + std::to_string(r.data.size() + 1) + " bytes with its NUL in code page " +
                   std::to_string(p.code_page) + "; Windows 95, 98 and Me hold at most " +
                   std::to_string(kValueDataMax9x) + " in a value: shorten it" + kLeave9x);
    else if (sys.nt && utf16 > kValueDataMaxNt)
        diag.error(key + ": takes " + std::to_string(utf16) + " bytes as UTF-16 with its NUL; the NT family holds at most " +
                   std::to_string(kValueDataMaxNt) + " (1 MiB) in a value: shorten it, or install the text as a "
                   "file and store its path");
}

// One key's values on Windows 95: each name once (a later value of the same name replaces
// the earlier), with the bytes it takes.
struct KeyValues {
    std::map<std::string, std::size_t> sizes;  // folded name ("" the default value) -> bytes
    std::size_t total = 0;
    void set(const std::string &folded, std::size_t bytes)
    {
        std::size_t &n = sizes[folded];
        total = total - n + bytes;
        n = bytes;
    }
};

}  // namespace

std::uint64_t log_bound(const Project &p)
{
    std::uint64_t n = string_size(p.product) + INSTALL_DIR_MAX + 1;
    for (const PackagedFile &f : p.files)
        n += string_size(f.path);
    n += 1;  // end of the file list
    bool group = !p.shortcuts.empty() && p.shortcuts.front().code == SHORTCUT_GROUP;
    n += group ? PATH_BUFFER : 1;
    for (const ShortcutEntry &s : p.shortcuts)
        if (s.code != SHORTCUT_GROUP)
            n += PATH_BUFFER;
    n += 1;  // end of the link list
    for (const RegistryEntry &r : p.registry) {
        n += 1 + 4 + string_size(r.subkey) + 1;  // disposition, root, subkey, separator
        if (r.type == REG_TYPE_STRING && r.name_kind == REG_NAME_DEFAULT)
            n += 1;
        else if (r.type == REG_TYPE_STRING && r.name_kind == REG_NAME_NAMED)
            n += r.name.find(SETUP_PATH_TOKEN) == std::string::npos ? string_size(r.name) : PATH_BUFFER;
    }
    return n + 1;  // end of the registry undo list
}

std::size_t longest_installed_path(const Project &p)
{
    std::size_t n = 0;
    for (const PackagedFile &f : p.files)
        n = std::max(n, f.path.size());
    return n;
}

void check_limits(const Project &p, Diag &diag)
{
    const std::string file = p.file.string();
    const std::size_t dir = p.install_dir_bound;
    const std::string dir_note = " (counting " + std::to_string(dir) + " bytes for the default install directory)";
    if (dir + kUninstallCommandExtra > kPathMax)
        diag.error(p.folder_where + ": the default install directory would be " + std::to_string(dir) +
                   " bytes long (a folder behind a token counts " + std::to_string(kTokenFolderAllowance) +
                   "); setup registers its uninstall command in 259 bytes, which leaves " +
                   std::to_string(kPathMax - kUninstallCommandExtra) + " for the directory: shorten it");

    for (const PackagedFile &f : p.files)
        if (dir + 1 + f.path.size() > kPathMax)
            diag.error(f.where + ": " + f.source.string() + ": its installed path \"" + f.path_utf8 + "\" makes a full path of " +
                       std::to_string(dir + 1 + f.path.size()) + " bytes" + dir_note +
                       "; Windows paths hold at most 259: shorten the installed path or install.folder");

    // Shortcut files: <shell folder>\[<group>\]<name>.lnk, and the group folder itself.
    std::size_t group_room = 0;
    bool has_group = false;
    std::map<std::string, std::string> links;  // folded link path -> target, for duplicates
    for (const ShortcutEntry &s : p.shortcuts) {
        if (s.code == SHORTCUT_GROUP) {
            has_group = true;
            group_room = s.text.size() + 1;
            if (kShellFolderAllowance + 1 + s.text.size() + 1 > kPathMax)
                diag.error(s.where + ": \"" + s.text_utf8 + "\" makes a group folder path of " +
                           std::to_string(kShellFolderAllowance + 1 + s.text.size() + 1) +
                           " bytes (counting " + std::to_string(kShellFolderAllowance) +
                           " for the Programs folder); setup's paths hold at most 259: shorten the group name");
            continue;
        }
        std::size_t folder = kShellFolderAllowance + 1;
        const std::string &where = s.where;
        if (s.code == SHORTCUT_PROGRAMS && has_group)
            folder += group_room;
        else if (s.code == SHORTCUT_QUICKLAUNCH)
            folder = kShellFolderAllowance + sizeof QUICK_LAUNCH_FOLDER - 1;
        std::string name = link_name(s.text);
        if (name.empty())
            diag.error(where + ": the shortcut to \"" + s.text_utf8 + "\" makes a link path of more than " +
                       std::to_string(kPathMax) + " bytes; setup's paths hold at most 259: shorten the file name");
        else if (folder + name.size() > kPathMax)
            diag.error(where + ": the shortcut to \"" + s.text_utf8 + "\" makes a link path of " +
                       std::to_string(folder + name.size()) + " bytes (counting " +
                       std::to_string(kShellFolderAllowance) +
                       " for the user's shell folder); setup's paths hold at most 259: shorten the file name" +
                       (s.code == SHORTCUT_PROGRAMS && has_group ? " or the group name" : ""));
        if (name.empty())
            continue;
        std::string id = std::string(1, s.code) + fold_case(name);
        auto [it, fresh] = links.emplace(id, s.text_utf8);
        if (!fresh)
            diag.error(where + ": the shortcuts to \"" + it->second + "\" and \"" + s.text_utf8 +
                       "\" would both be " + from_code_page(name, p.code_page) +
                       " in the same folder; rename one of the files or drop one shortcut");
    }

    const Systems sys = systems_of(p);
    std::map<std::string, KeyValues> keys;  // key_id -> its values, for Windows 95
    auto key_id = [&](std::uint32_t root, const std::string &subkey) {
        return std::to_string(root) + "\\" + fold_case(from_code_page(subkey, p.code_page));
    };
    if (sys.win95) {
        // setup's own values of the product's uninstall key: DisplayName and UninstallString.
        KeyValues &k = keys[key_id(find_root_key("HKLM")->value, UNINSTALL_KEY_PREFIX + p.product)];
        k.set("displayname", sizeof "DisplayName" + p.product.size() + 1 + kValueOverhead95);
        k.set("uninstallstring", sizeof "UninstallString" + dir + kUninstallCommandExtra + 1 + kValueOverhead95);
    }
    for (const RegistryEntry &r : p.registry) {
        check_key(p, sys, r, diag);
        if (r.name_kind == REG_NAME_KEY_ONLY)
            continue;
        bool string = r.type == REG_TYPE_STRING;
        bool name_token = string && r.name.find(SETUP_PATH_TOKEN) != std::string::npos;
        bool data_token = string && r.data.find(SETUP_PATH_TOKEN) != std::string::npos;
        std::size_t name = name_token ? substituted_length(r.name, dir) : r.name.size();
        std::size_t data = data_token ? substituted_length(r.data, dir) : r.data.size();
        if (name_token && r.name != SETUP_PATH_TOKEN && name > kPathMax)
            diag.error(field_of(r, "name") + ": with the install directory for <SetupPath> it would be " +
                       std::to_string(name) + " bytes" + dir_note +
                       "; setup holds at most 259 and would skip the value: shorten it");
        else if (r.name_kind == REG_NAME_NAMED)
            check_value_name(p, sys, r, name, diag);
        if (data_token && r.data != SETUP_PATH_TOKEN && data > kPathMax)
            diag.error(field_of(r, "string") + ": with the install directory for <SetupPath> it would be " +
                       std::to_string(data) + " bytes" + dir_note +
                       "; setup holds at most 259 and would skip the value: shorten it");
        else if (string && !data_token)
            check_value_data(p, sys, r, diag);
        if (!sys.win95)
            continue;
        KeyValues &k = keys[key_id(r.root, r.subkey)];
        std::size_t before = k.total;
        k.set(fold_case(from_code_page(r.name, p.code_page)), name + 1 + (string ? data + 1 : 4) + kValueOverhead95);
        if (k.total > kKeyValuesMax95 && before <= kKeyValuesMax95)
            diag.error(r.where + ": the values of " + root_key_name(r.root) + "\\" +
                       from_code_page(r.subkey, p.code_page) + " would take " + std::to_string(k.total) +
                       " bytes together (names and data with their NULs, " + std::to_string(kValueOverhead95) +
                       " bytes each besides); Windows 95 keeps about 60 KB in one key, counted here as " +
                       std::to_string(kKeyValuesMax95) +
                       ": move some values into another key (or leave 95 out of requirements.systems)");
    }

    std::uint64_t log = log_bound(p);
    if (log > LOG_BUFFER_SIZE)
        diag.error(file + ": [[files]], [shortcuts], [[registry]]: the uninstall log of this installation could "
                   "take " + std::to_string(log) + " bytes; setup keeps at most " + std::to_string(LOG_BUFFER_SIZE) +
                   " (1 MiB): package fewer files, shortcuts or registry values");

    std::uint64_t image = image_size(p);
    if (image > kMaxImageSize)
        diag.error(file + ": [[files]]: the package image would be " + std::to_string(image) + " bytes; a 32-bit "
                   "setup can hold at most " + std::to_string(kMaxImageSize) + " (1 GiB) beside its read buffer: "
                   "package fewer or smaller files");
}

void check_package_size(const std::string &project_file, std::uint64_t image, std::uint64_t package, Diag &diag)
{
    if (image + package > kMaxImageAndPackage)
        diag.error(project_file + ": the package image (" + std::to_string(image) + " bytes) and the compressed "
                   "package (" + std::to_string(package) + " bytes) together exceed " +
                   std::to_string(kMaxImageAndPackage) + " bytes (1 GiB), which a 32-bit setup must hold at once: "
                   "package fewer or smaller files");
}

}  // namespace quorvel
