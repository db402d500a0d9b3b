/* The package header after the bitmap blocks: the three requirement checks, the uninstall
 * log's first entry and the default install directory. */
#include "common/windows_paths.h"
#include "setup/startup/startup.h"

#include "common/package.h"
#include "setup/install/dir_limit.h"
#include "setup/install/script.h"
#include "setup/startup/requirements.h"

#include <lmaccess.h>
#include <shlobj.h>

typedef HRESULT(WINAPI *GetCorVersionFn)(LPWSTR, DWORD, DWORD *);
typedef DWORD(WINAPI *NetUserGetInfoFn)(LPCWSTR, LPCWSTR, DWORD, LPBYTE *);

/* A function of a DLL in the system directory, loaded by its full path: a copy planted
 * beside setup (in a downloads folder, say) or in the current directory is never used. */
static FARPROC system_function(const char *dll, const char *name)
{
    unsigned n = GetSystemDirectoryA(g_text, PATH_BUFFER);
    if (n == 0 || n >= PATH_BUFFER || !text_copy(g_text + n, dll, PATH_BUFFER - n))
        return 0;
    HMODULE module = LoadLibraryA(g_text);
    return module ? GetProcAddress(module, name) : 0;
}

static bool dotnet_present(unsigned char requirement)
{
    GetCorVersionFn get_version = (GetCorVersionFn)(void *)system_function("\\mscoree.dll", "GetCORVersion");
    WCHAR version[DOTNET_VERSION_CHARS];
    DWORD length;
    version[0] = 0;
    return get_version && SUCCEEDED(get_version(version, DOTNET_VERSION_CHARS, &length)) &&
           dotnet_passes(requirement, (const unsigned short *)version);
}

/* An account that cannot be queried (no netapi32, no NetUserGetInfo, an account the local
 * computer does not hold) counts as no administrator: the check never passes by default. */
static bool user_is_admin()
{
    DWORD size = UNLEN + 1;
    WCHAR name[UNLEN + 1];
    if (!GetUserNameA(g_text, &size))
        return false;
    MultiByteToWideChar(CP_ACP, 0, g_text, -1, name, UNLEN + 1);
    NetUserGetInfoFn get_info = (NetUserGetInfoFn)(void *)system_function("\\netapi32.dll", "NetUserGetInfo");
    LPBYTE info = 0;
    return get_info && get_info(0, name, 1, &info) == 0 && info &&
           ((USER_INFO_1 *)info)->usri1_priv == USER_PRIV_ADMIN;
}

OSVERSIONINFOEXA g_version;
char g_install_dir[PATH_BUFFER];
unsigned g_install_dir_limit;
const char g_version_key[] = WINDOWS_VERSION_KEY;

/* The folder part of the default install directory into g_install_dir; false when the code
 * names none. A folder that cannot be found leaves the part empty. */
static bool default_folder(unsigned char code)
{
    char *dir = g_install_dir;
    HKEY key;
    LPITEMIDLIST list;
    switch (code) {
    case FOLDER_PROGRAM_FILES:
    case FOLDER_COMMON_FILES:
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, g_version_key, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            DWORD size = PATH_BUFFER;
            /* a value too long for the buffer leaves undefined bytes in it */
            if (RegQueryValueExA(key, code == FOLDER_PROGRAM_FILES ? "ProgramFilesDir" : "CommonFilesDir", 0, 0,
                                 (BYTE *)dir, &size) != ERROR_SUCCESS)
                dir[0] = 0;
            RegCloseKey(key);
        }
        break;
    case FOLDER_WINDOWS:
        GetWindowsDirectoryA(dir, PATH_BUFFER);
        break;
    case FOLDER_SYSTEM:
        GetSystemDirectoryA(dir, PATH_BUFFER);
        break;
    case FOLDER_DESKTOP:
    case FOLDER_DOCUMENTS:
        if (SHGetSpecialFolderLocation(0, code == FOLDER_DESKTOP ? CSIDL_DESKTOPDIRECTORY : CSIDL_PERSONAL, &list) ==
                S_OK &&
            !SHGetPathFromIDListA(list, dir))
            dir[0] = 0;
        break;
    default:
        return false;
    }
    return true;
}

signed char header_parse()
{
    /* Windows 95, 98, Me and NT 4.0 before SP6 refuse the size of OSVERSIONINFOEX and fill
     * nothing; they take the size of OSVERSIONINFO, and the product type stays 0. */
    g_version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    if (!GetVersionExA((OSVERSIONINFOA *)&g_version)) {
        g_version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        GetVersionExA((OSVERSIONINFOA *)&g_version);
    }

    if (g_header.all_systems != 1) {
        int flag = system_flag_index(g_version.dwMajorVersion, g_version.dwMinorVersion, g_version.dwPlatformId,
                                     g_version.wProductType);
        if (flag < 0 || g_header.system_flags[flag] != 1)
            return SETUP_STATUS_UNSUPPORTED_OS;
    }
    if (g_header.dotnet && !dotnet_present(g_header.dotnet))
        return SETUP_STATUS_NO_DOTNET;
    if (g_header.admin && g_version.dwPlatformId == VER_PLATFORM_WIN32_NT && !user_is_admin())
        return SETUP_STATUS_NOT_ADMIN;
    /* The installation trusts the script it reads; one that would make it read past the
     * image is a damaged package like any other. */
    if (!script_check(g_header.script, g_header.end))
        return SETUP_STATUS_DAMAGED;
    g_install_dir_limit = install_dir_limit(g_header.script, g_header.end);

    log_append_string(&g_log, g_header.product_name);
    const char *folder = g_header.folder_spec;
    /* An empty folder field has no code byte and no rest: the install directory stays empty. */
    if (folder[0])
        install_dir_join(g_install_dir, default_folder((unsigned char)folder[0]), folder + 1);
    return SETUP_STATUS_READY;
}
