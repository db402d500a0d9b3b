#include "tool/limits.h"

#include <algorithm>
#include <map>

#include "common/windows_paths.h"
#include "setup/install/link_path.h"
#include "setup/install/script.h"
#include "common/package.h"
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

    for (const RegistryEntry &r : p.registry) {
        if (r.type != REG_TYPE_STRING || r.name_kind == REG_NAME_KEY_ONLY)
            continue;
        if (r.name_kind == REG_NAME_NAMED && r.name != SETUP_PATH_TOKEN &&
            substituted_length(r.name, dir) > kPathMax && r.name.find(SETUP_PATH_TOKEN) != std::string::npos)
            diag.error(r.where + ".name: with the install directory for <SetupPath> it would be " +
                       std::to_string(substituted_length(r.name, dir)) + " bytes" + dir_note +
                       "; setup holds at most 259 and would skip the value: shorten it");
        if (r.data != SETUP_PATH_TOKEN && r.data.find(SETUP_PATH_TOKEN) != std::string::npos &&
            substituted_length(r.data, dir) > kPathMax)
            diag.error(r.where + ".string: with the install directory for <SetupPath> it would be " +
                       std::to_string(substituted_length(r.data, dir)) + " bytes" + dir_note +
                       "; setup holds at most 259 and would skip the value: shorten it");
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
