/* Every system function that setup or the uninstaller calls; each program keeps only those
 * it calls (see import_table.inc). A call to a function missing here fails the link with
 * "undefined reference to __imp__NAME@ARGS": add its line. */
#include "common/import_table.inc"

import_function advapi32, AdjustTokenPrivileges, 24
import_function advapi32, GetUserNameA, 8
import_function advapi32, LookupPrivilegeValueA, 12
import_function advapi32, OpenProcessToken, 12
import_function advapi32, RegCloseKey, 4
import_function advapi32, RegCreateKeyExA, 36
import_function advapi32, RegDeleteKeyA, 8
import_function advapi32, RegDeleteValueA, 8
import_function advapi32, RegOpenKeyExA, 20
import_function advapi32, RegQueryValueExA, 24
import_function advapi32, RegSetValueExA, 24

import_function comctl32, InitCommonControls, 0

import_function gdi32, CreateFontA, 56
import_function gdi32, CreatePen, 12
import_function gdi32, GetStockObject, 4
import_function gdi32, Rectangle, 20
import_function gdi32, SelectObject, 8
import_function gdi32, SetBkMode, 8
import_function gdi32, SetDIBitsToDevice, 48

import_function kernel32, CopyFileA, 12
import_function kernel32, CreateDirectoryA, 8
import_function kernel32, CreateProcessA, 40
import_function kernel32, DeleteFileA, 4
import_function kernel32, ExitProcess, 4
import_function kernel32, FindResourceA, 12
import_function kernel32, GetCommandLineA, 0
import_function kernel32, GetCurrentDirectoryA, 8
import_function kernel32, GetDriveTypeA, 4
import_function kernel32, GetModuleFileNameA, 12
import_function kernel32, GetModuleHandleA, 4
import_function kernel32, GetProcAddress, 8
import_function kernel32, GetSystemDirectoryA, 8
import_function kernel32, GetTempPathA, 8
import_function kernel32, GetVersionExA, 4
import_function kernel32, GetWindowsDirectoryA, 8
import_function kernel32, HeapAlloc, 12
import_function kernel32, HeapCreate, 12
import_function kernel32, HeapDestroy, 4
import_function kernel32, HeapFree, 12
import_function kernel32, LoadLibraryA, 4
import_function kernel32, LoadResource, 8
import_function kernel32, LockResource, 4
import_function kernel32, MoveFileExA, 12
import_function kernel32, MultiByteToWideChar, 24
import_function kernel32, RemoveDirectoryA, 4
import_function kernel32, SetCurrentDirectoryA, 4
import_function kernel32, Sleep, 4
import_function kernel32, WritePrivateProfileStringA, 16
import_function kernel32, _hread, 12
import_function kernel32, _hwrite, 12
import_function kernel32, _lclose, 4
import_function kernel32, _lcreat, 8
import_function kernel32, _llseek, 12
import_function kernel32, _lopen, 8

import_function ole32, CoCreateInstance, 20
import_function ole32, CoInitialize, 4
import_function ole32, CoUninitialize, 0

import_function shell32, SHBrowseForFolderA, 4
import_function shell32, SHGetPathFromIDListA, 8
import_function shell32, SHGetSpecialFolderLocation, 12

import_function user32, BeginPaint, 8
import_function user32, ClientToScreen, 8
import_function user32, CreateWindowExA, 48
import_function user32, DefWindowProcA, 16
import_function user32, DestroyWindow, 4
import_function user32, DialogBoxParamA, 20
import_function user32, DispatchMessageA, 4
import_function user32, EnableWindow, 8
import_function user32, EndDialog, 8
import_function user32, EndPaint, 8
import_function user32, ExitWindowsEx, 8
import_function user32, FindWindowA, 8
import_function user32, FindWindowExA, 16
import_function user32, GetDlgItem, 8
import_function user32, GetMessageA, 16
import_function user32, GetSystemMetrics, 4
import_function user32, GetWindowTextA, 12
import_function user32, InvalidateRect, 12
import_function user32, KillTimer, 8
import_function user32, LoadCursorA, 8
import_function user32, MessageBoxA, 16
import_function user32, PostQuitMessage, 4
import_function user32, RegisterClassExA, 4
import_function user32, SendMessageA, 16
import_function user32, SetFocus, 4
import_function user32, SetTimer, 16
import_function user32, SetWindowPos, 28
import_function user32, SetWindowTextA, 8
import_function user32, ShowWindow, 8
import_function user32, TranslateMessage, 4
