#include <windows.h>
#include <commctrl.h>

#include "setup/startup/package.h"

// Never set: the call below only keeps comctl32 among the imports, so that the manifest's
// common controls apply to our message boxes.
static volatile bool s_never;

extern "C" void __stdcall entry()
{
    if (s_never)
        InitCommonControls();
    char path[PATH_BUFFER];
    GetModuleFileNameA(0, path, sizeof path);
    HFILE f = _lopen(path, OF_READ);
    LONG size = _llseek(f, 0, FILE_END);
    _lclose(f);
    if (size - UNINSTALLER_SIZE <= 0)
        MessageBoxA(0, "Database is destroyed !", "ERROR", MB_ICONERROR);
    ExitProcess(0);
}
