#include <windows.h>
#include <commctrl.h>

static volatile bool s_never;

extern "C" void __stdcall entry()
{
    if (s_never)
        InitCommonControls();
    ExitProcess(0);
}
