/* The installation, run once inside the Install command of the wizard: the install
 * directory, the files, the shortcuts, the registry values, the uninstall key and
 * Uninstall.exe, each step appending what it did to the uninstall log. One file, so that
 * every helper is local and called the cheap way. */
#include "setup/install/install.h"

#include "common/package.h"
#include "setup/runtime.h"
#include "setup/shared.h"
#include "common/windows_paths.h"
#include "setup/install/link_path.h"
#include "setup/install/script.h"
#include "setup/install/setup_path.h"

#include <shlobj.h>

static const char k_cannot_write[] =
    "Setup cannot write the file:\r\n%s\r\n\r\nClose any program that uses it or free some disk "
    "space, then click Retry, or click Cancel to skip this file.";
static const char k_cannot_create[] = "Setup cannot create the folder:\r\n%s";

/* The wizard, while the installation runs. */
static HWND s_owner;

/* ---- log ---- */

static void log_text(const char *s)
{
    log_append_string(&g_log, s);
}

static void log_end()
{
    log_close_list(&g_log);
}

/* ---- folders and files ---- */

static int report(const char *format, const char *path, UINT style)
{
    /* Big enough for the longest text with a path of 2 * PATH_BUFFER bytes: never cut. */
    char text[720];
    text_format(text, sizeof text, format, path);
    return MessageBoxA(s_owner, text, g_header.window_title, style);
}

/* Creates the folder named by the text before each backslash of `path`, from `from` on,
 * so that folders are made from the outermost inwards; a drive or a folder that exists
 * fails harmlessly. The path is cut at each backslash in place and mended at once: file
 * paths are used where they lie in the package image, which is writable. */
static void make_folders(char *path, char *from)
{
    for (char *p = from; *p; p++)
        if (*p == '\\') {
            *p = 0;
            CreateDirectoryA(path, 0);
            *p = '\\';
        }
}

/* Creates (or truncates) `path` and writes `size` bytes of `data`, then `tail_size`
 * bytes of `tail`. A file that cannot be created even after its folders were made, or
 * that takes fewer bytes than given (disk full, file in use, no write access), is
 * reported; the user retries or skips it. With `log`, the path is logged once, as soon as
 * the file exists, so that a file left short is still removed by the uninstaller. */
static void write_file(char *path, const void *data, unsigned size, const void *tail,
                       unsigned tail_size, bool log)
{
    for (;;) {
        HFILE file = _lcreat(path, 0);
        if (file == HFILE_ERROR) {
            make_folders(path, path);
            file = _lcreat(path, 0);
        }
        if (file != HFILE_ERROR) {
            if (log)
                log_text(path);
            log = false;
            bool whole = (unsigned)_hwrite(file, (LPCCH)data, size) == size &&
                         (!tail_size || (unsigned)_hwrite(file, (LPCCH)tail, tail_size) == tail_size);
            _lclose(file);
            if (whole)
                return;
        }
        char full[2 * PATH_BUFFER];
        full[0] = 0;
        GetCurrentDirectoryA(PATH_BUFFER, full);
        unsigned n = text_length(full);
        full[n] = '\\';
        text_copy(full + n + 1, path, sizeof full - n - 1);
        if (report(k_cannot_write, full, MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY)
            return;
    }
}

/* The path box once more, every missing level of it, then into it. The directory is
 * logged only once it is current: a folder that cannot be entered leaves the log as it
 * was, and nothing is written anywhere. */
static bool enter_install_dir(HWND path_box)
{
    GetWindowTextA(path_box, g_install_dir, INSTALL_DIR_MAX + 1);
    make_folders(g_install_dir, g_install_dir + 1);
    CreateDirectoryA(g_install_dir, 0);
    if (!SetCurrentDirectoryA(g_install_dir))
        return false;
    log_text(g_install_dir);
    return true;
}

/* ---- shortcuts ---- */

/* Defined here rather than taken from the uuid library, which the stub does not link. */
static const GUID k_clsid_shell_link = { 0x00021401, 0, 0, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
static const GUID k_iid_shell_link_a = { 0x000214EE, 0, 0, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };
static const GUID k_iid_persist_file = { 0x0000010B, 0, 0, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };

static const char k_codes[] = { SHORTCUT_GROUP, SHORTCUT_PROGRAMS, SHORTCUT_STARTMENU,
                                SHORTCUT_STARTUP, SHORTCUT_DESKTOP, SHORTCUT_QUICKLAUNCH };
static const unsigned char k_folders[] = { CSIDL_PROGRAMS, CSIDL_PROGRAMS, CSIDL_STARTMENU,
                                           CSIDL_STARTUP, CSIDL_DESKTOPDIRECTORY, CSIDL_APPDATA };
/* Its last two bytes are the backslash that every other link folder ends with. */
static const char k_quick_launch[] = QUICK_LAUNCH_FOLDER;
static const char *const k_backslash = k_quick_launch + sizeof k_quick_launch - 2;

enum { GROUP_NONE, GROUP_SKIPPED, GROUP_MADE };

/* The folder of a shortcut code's links, with a backslash at its end. False when the
 * shell folder is not available or the path would not fit. */
static bool link_folder(char code, char *path)
{
    unsigned i = 0;
    while (k_codes[i] != code)
        i++;
    LPITEMIDLIST list;
    return SHGetSpecialFolderLocation(0, k_folders[i], &list) == S_OK &&
           SHGetPathFromIDListA(list, path) &&
           path_append(path, code == SHORTCUT_QUICKLAUNCH ? k_quick_launch : k_backslash);
}

/* Writes the shell link `link` to `target`; COM lives only around this one link. A link
 * object or an interface that cannot be had means no file; nothing else is checked. */
static void make_link(char *target, const char *link)
{
    CoInitialize(0);
    WCHAR wide[PATH_BUFFER] = {};
    IShellLinkA *shell;
    if (CoCreateInstance(k_clsid_shell_link, 0, CLSCTX_INPROC_SERVER, k_iid_shell_link_a,
                         (void **)&shell) == S_OK) {
        IPersistFile *file;
        HRESULT persist = shell->QueryInterface(k_iid_persist_file, (void **)&file);
        shell->SetPath(target);
        char *slash = target;
        for (char *p = target; *p; p++)
            if (*p == '\\')
                slash = p;
        *slash = 0;
        shell->SetWorkingDirectory(target);
        *slash = '\\';
        shell->SetIconLocation(target, 0);
        MultiByteToWideChar(CP_ACP, 0, link, -1, wide, PATH_BUFFER);
        if (persist == S_OK) {
            file->Save(wide, TRUE);
            file->Release();
        }
        shell->Release();
    }
    CoUninitialize();
}

static void install_shortcuts(ScriptCursor *c)
{
    char group[PATH_BUFFER]; /* the group folder with a backslash behind it */
    char link[PATH_BUFFER];
    char target[PATH_BUFFER];
    unsigned char group_state = GROUP_NONE;
    /* The log's group folder slot comes before every link. Only a G record that comes
     * first can fill it; a later one is ignored. */
    bool first = true;
    ShortcutRecord r;
    for (; script_read_shortcut(c, &r); first = false) {
        if (r.code == SHORTCUT_GROUP) {
            if (!first)
                continue;
            group_state = GROUP_SKIPPED;
            if (link_folder(r.code, group) && path_append(group, r.text) &&
                path_append(group, k_backslash)) {
                unsigned n = text_length(group) - 1;
                group[n] = 0;
                CreateDirectoryA(group, 0);
                log_text(group);
                group[n] = '\\';
                group_state = GROUP_MADE;
            } else {
                log_end();
            }
            continue;
        }
        if (first)
            log_end();
        /* A group too long for its buffer takes its P links with it: they are not moved
         * into the Programs folder instead. */
        if (r.code == SHORTCUT_PROGRAMS && group_state != GROUP_NONE) {
            if (group_state != GROUP_MADE)
                continue;
            text_copy(link, group, PATH_BUFFER);
        } else if (!link_folder(r.code, link)) {
            continue;
        }
        if (!link_path_build(link, r.text))
            continue;
        /* The path check holds the install directory to a length at which it fits. */
        target[0] = 0;
        GetCurrentDirectoryA(PATH_BUFFER, target);
        path_append(target, k_backslash);
        path_append(target, r.text);
        make_link(target, link);
        log_text(link);
    }
    if (first)
        log_end();
    log_end();
}

/* ---- registry ---- */

/* The closing quote is added on its own, so that the file name ends this string. */
static const char k_uninstall_string[] = "\"%s\\Uninstall.exe";
static const char *const k_uninstaller = k_uninstall_string + 4;

static HKEY create_key(HKEY root, const char *subkey)
{
    HKEY key;
    if (RegCreateKeyExA(root, subkey, 0, 0, 0, KEY_ALL_ACCESS, 0, &key, 0) != ERROR_SUCCESS)
        return 0;
    return key;
}

static void set_value(HKEY key, const char *name, DWORD type, const void *data, DWORD size)
{
    if (key)
        RegSetValueExA(key, name, 0, type, (const BYTE *)data, size);
}

static void set_string(HKEY key, const char *name, const char *data)
{
    set_value(key, name, REG_SZ, data, text_length(data) + 1);
}

static void install_registry(ScriptCursor *c)
{
    char name_result[PATH_BUFFER];
    char data_result[PATH_BUFFER];
    RegistryRecord r;
    while (script_read_registry(c, &r)) {
        HKEY root = (HKEY)(ULONG_PTR)r.root;
        HKEY key;
        char disposition = LOG_KEY_OPENED;
        if (RegOpenKeyExA(root, r.subkey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
            disposition = LOG_KEY_CREATED;
            key = create_key(root, r.subkey);
        }
        log_begin_registry(&g_log, disposition, r.root, r.subkey);
        if (r.name_kind != REG_NAME_KEY_ONLY) {
            if (r.type == REG_TYPE_DWORD) {
                set_value(key, r.name, REG_DWORD, &r.dword, 4);
            } else {
                /* A name or data that would not fit once substituted is not written at
                 * all, and so not logged either. */
                const char *name = r.name;
                if (name)
                    name = setup_path_substitute(name, g_install_dir, name_result);
                const char *data = setup_path_substitute(r.data, g_install_dir, data_result);
                if (data && (name || r.name_kind == REG_NAME_DEFAULT)) {
                    if (name)
                        log_text(name);
                    else
                        log_append_default_marker(&g_log);
                    set_string(key, name, data);
                }
            }
        }
        if (key)
            RegCloseKey(key);
        log_end();
    }
}

static void register_uninstaller()
{
    char text[PATH_BUFFER];
    HKEY key;
    text_copy(text, g_version_key, PATH_BUFFER);
    if (path_append(text, UNINSTALL_SUBKEY) && path_append(text, g_header.product_name) &&
        (key = create_key(HKEY_LOCAL_MACHINE, text))) {
        set_string(key, "DisplayName", g_header.product_name);
        /* The path check holds the install directory to a length at which it fits. */
        text_format(text, PATH_BUFFER, k_uninstall_string, g_install_dir);
        path_append(text, "\"");
        set_string(key, "UninstallString", text);
        RegCloseKey(key);
    }
}

/* ---- the whole ---- */

bool install_run(HWND owner, HWND path_box, InstallOutcome *outcome)
{
    s_owner = owner;
    if (!enter_install_dir(path_box)) {
        report(k_cannot_create, g_install_dir, MB_OK | MB_ICONERROR);
        return false;
    }
    ScriptCursor c;
    script_begin(&c, g_header.script, g_header.end);
    FileRecord f;
    bool last = false;
    while (!last && script_read_file(&c, &f, &last))
        write_file((char *)f.path, f.content, f.size, 0, 0, true);
    log_end();

    install_shortcuts(&c);
    install_registry(&c);
    register_uninstaller();
    log_end(); /* the registry undo list: the log is complete */

    const void *program = LockResource(LoadResource(
        g_instance, FindResourceA(g_instance, MAKEINTRESOURCEA(UNINSTALLER_RESOURCE_ID), UNINSTALLER_RESOURCE_TYPE)));
    if (program)
        write_file((char *)k_uninstaller, program, UNINSTALLER_SIZE, g_log.buffer, g_log.cursor, false);
    unsigned char restart_flag;
    script_read_finish(&c, &outcome->finish_text, &restart_flag);
    outcome->restart = restart_flag == RESTART_FLAG_YES;
    return true;
}
