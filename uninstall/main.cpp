/*
 * Uninstall: started through the product's uninstall key, it copies itself into the
 * temporary folder, has that copy deleted at the next restart and starts it with the
 * command line "U"; the temporary copy reads the uninstall log from UNINSTALLER_SIZE of
 * its own file, asks, and undoes what the log lists. The installed copy has to step
 * aside because no program can delete the file it runs from.
 */
#include <windows.h>
#include <commctrl.h>

#include "common/uninstall_log.h"
#include "common/package.h"
#include "common/text.h"
#include "common/windows_paths.h"
#include "uninstall/remove.h"
#include "uninstall/text.h"

#define UNINSTALL_KEY_FORMAT UNINSTALL_KEY_PREFIX "%s"

typedef BOOL(WINAPI *SetDllDirectoriesProc)(DWORD);

// Never set: the call below only keeps comctl32 among the imports, so that the manifest's
// common controls apply to our message boxes.
static volatile bool s_never;

static HANDLE s_heap;
static char *s_first; /* first half of the work buffer */
static char *s_second; /* second half */
/* The temporary copy's command line, writable as CreateProcess may want it. */
static char s_marker[] = "U";

/* A log that is missing, damaged or cannot be read: nothing is changed. */
__attribute__((noreturn)) static void destroyed()
{
    MessageBoxA(0, "Database is destroyed !", "ERROR", MB_ICONERROR);
    ExitProcess(0);
}

static void *allocate(DWORD size)
{
    void *block = s_heap ? HeapAlloc(s_heap, HEAP_ZERO_MEMORY, size) : 0;
    if (!block)
        destroyed();
    return block;
}

static void own_path()
{
    GetModuleFileNameA(0, s_second, PATH_BUFFER);
}

static bool is_temporary_copy()
{
    const char *line = GetCommandLineA();
    if (!*line)
        return false;
    while (line[1])
        line++;
    return *line == 'U';
}

/* Returns only when this copy has to do the work itself: the copy or its start failed. */
static void relaunch()
{
    DWORD n = GetTempPathA(PATH_BUFFER, s_first);
    if (n == 0 || n >= PATH_BUFFER)
        return; /* no temporary folder: never copy to a path relative to somewhere else */
    half_append(s_first, "Uninstall.exe", 0);
    if (!CopyFileA(s_second, s_first, FALSE))
        return;

    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        MoveFileExA(s_first, 0, MOVEFILE_DELAY_UNTIL_REBOOT);
    } else {
        GetWindowsDirectoryA(s_second, PATH_BUFFER);
        half_append(s_second, "\\wininit.ini", 0);
        WritePrivateProfileStringA("Rename", "NUL", s_first, s_second);
    }

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (CreateProcessA(s_first, s_marker, 0, 0, FALSE, NORMAL_PRIORITY_CLASS, 0, 0, &startup,
                       &process))
        ExitProcess(0);
    own_path(); /* the wininit.ini branch overwrote it */
}

/* The log bytes behind the program in its own file, in a block of their own. */
static unsigned char *read_log(LONG *size)
{
    HFILE file = _lopen(s_second, OF_READ);
    /* a file that cannot be opened or sized gives -1: too small */
    *size = _llseek(file, 0, FILE_END) - UNINSTALLER_SIZE;
    if (*size <= 0)
        destroyed();
    unsigned char *log = (unsigned char *)allocate((DWORD)*size);
    _llseek(file, UNINSTALLER_SIZE, FILE_BEGIN);
    if (_hread(file, log, *size) != *size)
        destroyed();
    _lclose(file);
    return log;
}

extern "C" void __stdcall entry()
{
    /* The temporary copy runs from %TEMP%, where anyone may have left a DLL named like a
     * system one: load later DLLs from the system folder only. Looked up by name, as 9x,
     * NT 4 and unpatched later systems do not have the function. */
    SetDllDirectoriesProc set_dirs = (SetDllDirectoriesProc)(void *)GetProcAddress(
        GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories");
    if (set_dirs)
        set_dirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (s_never)
        InitCommonControls();

    s_heap = HeapCreate(0, 0, 0);
    s_first = (char *)allocate(WORK_SIZE);
    s_second = s_first + HALF_SIZE;
    own_path();
    if (!is_temporary_copy())
        relaunch();

    LONG size;
    unsigned char *bytes = read_log(&size);
    LogView log;
    /* checked whole before anything is asked, so that a damaged log changes nothing */
    if (!log_parse(bytes, (unsigned)size, &log))
        destroyed();

    half_format(s_first, "Uninstall %s", log.product);
    half_format(s_second,
                "This program will remove %s and all of its components from your computer.\r\n"
                "Do you wish to proceed?",
                log.product);
    if (MessageBoxA(0, s_second, s_first, MB_YESNO | MB_ICONWARNING) != IDYES)
        ExitProcess(0);

    remove_installation(&log, s_first);

    /* A name cut to fit would be another key: only the whole name is deleted. */
    bool whole = half_format(s_first, UNINSTALL_KEY_FORMAT, log.product);
    half_format(s_second, "%s has been successfully removed from your computer.", log.product);
    if (whole)
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, s_first);
    HeapFree(s_heap, 0, bytes);
    MessageBoxA(0, s_second, "Uninstall Complete", MB_ICONINFORMATION);
    ExitProcess(0);
}
