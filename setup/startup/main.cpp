/* setup's entry and run sequence: read the package from the end of the own file, verify
 * and unpack it, show the splash, read the banner, check the requirements, run the wizard,
 * offer the restart. Every way out ends the process with exit code 0. */
#include "setup/startup/startup.h"

#include <commctrl.h>

#include "common/package.h"
#include "setup/runtime.h"
#include "setup/startup/container.h"
#include "setup/startup/requirements.h"
#include "setup/startup/unpack.h"
#include "setup/wizard/wizard.h"

HINSTANCE g_instance;
HeaderView g_header;
LogWriter g_log;
char g_text[PATH_BUFFER];

/* The decompressed package; every string and record is used in place. */
static unsigned char *s_image;
static unsigned s_image_size;

static const char k_error[] = "ERROR";

static const char k_corrupted[] =
    "Installer corrupted or incomplete.\r\n\r\nThis could be the result of a failed download or "
    "corruption from a virus.\r\nYou may want to contact the author of this installer to obtain a new "
    "copy.\r\n\r\nAre you sure that you want to continue installation?";

/* The messages of setup status -1, -2 and -3, in that order. */
static const char *const k_failures[] = {
    "Database is destroyed !",
    "Memory Allocation failed !\r\nPlease check your system settings for Virtual Memory and restart the program.",
    "This program does not support your operating system.\r\n\r\nPlease refer to the system requirements in the "
    "program's documentation.",
};

static const char k_no_dotnet[] =
    "This installation requires the .NET Framework version %s and above.\r\n\r\nPlease install the "
    ".NET Framework and run this setup again.";
static const char k_not_admin[] =
    "You must be a user with administrative rights to install %s.\r\nPlease log in as an Administrator.";

static const char k_restart[] =
    "This system must be restarted to complete the installation.\r\nPress the OK button to restart "
    "this computer or No to return to Windows without restarting.";

/* Each long-lived buffer in a private heap of its own, zero-filled. */
static unsigned char *heap_block(unsigned size, HANDLE *heap)
{
    HANDLE h = HeapCreate(0, 0, 0);
    *heap = h;
    return h ? (unsigned char *)HeapAlloc(h, HEAP_ZERO_MEMORY, size) : 0;
}

/* The file offset of the own file's certificate table (0: not signed), from the PE
 * headers that the loader mapped at the module's base. */
static unsigned certificate_offset()
{
    const unsigned char *base = (const unsigned char *)g_instance;
    const IMAGE_NT_HEADERS32 *nt = (const IMAGE_NT_HEADERS32 *)(base + ((const IMAGE_DOS_HEADER *)base)->e_lfanew);
    return nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].VirtualAddress;
}

/* The user declined to go on with a damaged package: setup ends without another word. */
#define DECLINED 2

/* Reads, verifies and unpacks the package into s_image and allocates the uninstall log.
 * Returns 0 when that worked, a failing setup status, or DECLINED. */
static signed char load_package()
{
    HANDLE heap;
    GetModuleFileNameA(0, g_text, PATH_BUFFER);
    HFILE file = _lopen(g_text, OF_READ);
    unsigned certificate = certificate_offset();
    int size = package_end(_llseek(file, 0, FILE_END), certificate) - STUB_SIZE;
    if (size < PACKAGE_HEAD_SIZE)
        return SETUP_STATUS_DAMAGED;
    unsigned char *package = heap_block((unsigned)size, &heap);
    if (!package)
        return SETUP_STATUS_NO_MEMORY;
    _llseek(file, STUB_SIZE, FILE_BEGIN);
    _hread(file, package, size);
    _lclose(file);

    if (!package_verify(package, (unsigned)size, certificate != 0) &&
        MessageBoxA(0, k_corrupted, k_error, MB_YESNO | MB_ICONERROR) != IDYES) {
        HeapDestroy(heap);
        return DECLINED;
    }

    HANDLE image_heap;
    s_image_size = package_read_u32(package + PACKAGE_UNPACKED_OFFSET);
    s_image = heap_block(s_image_size, &image_heap);
    if (!s_image)
        return SETUP_STATUS_NO_MEMORY;
    int unpacked = unpack(package + PACKAGE_STREAM_OFFSET, (unsigned)size - PACKAGE_STREAM_OFFSET, s_image,
                          s_image_size);
    HeapDestroy(heap);
    if (unpacked == UNPACK_DAMAGED)
        return SETUP_STATUS_DAMAGED;

    unsigned char *log = heap_block(LOG_BUFFER_SIZE, &heap);
    if (!log)
        return SETUP_STATUS_NO_MEMORY;
    log_writer_init(&g_log, log, LOG_BUFFER_SIZE);
    return 0;
}

/* Every block and field of the header must lie inside the image and each bitmap inside
 * its block; anything else is a damaged package. */
static signed char start()
{
    signed char status = load_package();
    if (status)
        return status;
    if (!header_locate(s_image, s_image_size, &g_header))
        return SETUP_STATUS_DAMAGED;
    if (g_header.splash.length && !splash_show(&g_header.splash))
        return SETUP_STATUS_DAMAGED;
    if (g_header.banner.length && !wizard_banner(&g_header.banner))
        return SETUP_STATUS_DAMAGED;
    return header_parse();
}

static void report(signed char status)
{
    const char *text = g_text;
    const char *caption = g_header.window_title;
    UINT style = MB_ICONWARNING;
    if (status == SETUP_STATUS_NO_DOTNET) {
        text_format(g_text, PATH_BUFFER, k_no_dotnet, dotnet_version_text(g_header.dotnet));
    } else if (status == SETUP_STATUS_NOT_ADMIN) {
        text_format(g_text, PATH_BUFFER, k_not_admin, g_header.product_name);
    } else {
        text = k_failures[-1 - status];
        caption = k_error;
        style = MB_ICONERROR;
    }
    MessageBoxA(0, text, caption, style);
}

static void restart()
{
    if (g_version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        HANDLE token = 0;
        TOKEN_PRIVILEGES privileges;
        /* The own process's pseudo handle has all access rights: no OpenProcess needed.
         * It is what GetCurrentProcess returns on every Windows; one import fewer. */
        OpenProcessToken((HANDLE)-1, TOKEN_ADJUST_PRIVILEGES, &token);
        LookupPrivilegeValueA(0, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, 0, 0);
    }
    ExitWindowsEx(EWX_REBOOT, 0);
}

/* The linker's name for the start of the own image: the module handle without a call. */
extern "C" IMAGE_DOS_HEADER __ImageBase;

/* Restricts where LoadLibrary looks for a DLL named without a path to the system
 * directory, so that no DLL planted beside setup is loaded. Windows before the update
 * that brought SetDefaultDllDirectories (and all of the 9x family) lack it. kernel32 is
 * always loaded: LoadLibraryA only hands back its handle (and spares GetModuleHandleA). */
static void safe_dll_search()
{
    typedef BOOL(WINAPI * SetDirectoriesFn)(DWORD);
    SetDirectoriesFn set_directories =
        (SetDirectoriesFn)(void *)GetProcAddress(LoadLibraryA("kernel32"), "SetDefaultDllDirectories");
    if (set_directories)
        set_directories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

extern "C" void __stdcall entry()
{
    safe_dll_search();
    /* Windows of this class exist only while a setup shows its splash. FindWindowExA
     * with no parent looks at the top-level windows as FindWindowA does, and is imported
     * anyway for the folder browser: one import less. */
    if (!FindWindowExA(0, 0, k_window_class, 0)) {
        g_instance = (HINSTANCE)&__ImageBase;
        signed char status = start();
        bool restart_request = false;
        if (status == SETUP_STATUS_READY) {
            /* Windows XP shows no dialog with the manifest's version-6 controls unless
             * comctl32 is loaded; this call is what imports it. */
            InitCommonControls();
            restart_request = wizard_run();
        } else if (status < 0) {
            report(status);
        }
        if (restart_request &&
            MessageBoxA(0, k_restart, "Installer Information", MB_YESNO | MB_ICONWARNING) == IDYES)
            restart();
    }
    ExitProcess(0);
}
