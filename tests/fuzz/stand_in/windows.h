/* A stand-in for the part of the Windows API that setup and the uninstaller call, so that
 * their own sources run on the host under the fuzzer. Only the names they use are here,
 * with the values Windows gives them; what each call does is in stand_in.cc, which models
 * just enough of a machine (one drive, a registry that accepts everything, files kept in
 * memory) for the readers to go their whole way. For fuzzing only: it is no emulator. */
#ifndef QUORVEL_FUZZ_STAND_IN_WINDOWS_H
#define QUORVEL_FUZZ_STAND_IN_WINDOWS_H

#include <stdint.h>

#define WINAPI
#define CALLBACK
#define __stdcall
#define CONST const
#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

typedef int BOOL;
/* Fixed-width types stand in for Windows' long and unsigned long because long is 8 bytes on many
   64-bit hosts. With it, the header structs further down would no longer line up with the bytes of
   a file. */
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef unsigned UINT;
typedef int32_t LONG;
typedef int32_t HRESULT;
typedef char CHAR;
/* Windows wide characters are 16 bits, while wchar_t is 32 bits on many hosts. A literal for this
   type is therefore written u"..." and not L"...". */
typedef char16_t WCHAR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef const char *LPCCH;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef BYTE *LPBYTE;
/* As wide as a pointer on the host, so handles and addresses can pass through these integers and
   back without losing bits. */
typedef uintptr_t ULONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
/* An int and not a pointer like HANDLE, so failure is HFILE_ERROR (-1). Zero does not mean
   failure, and a test against null would be wrong here. */
typedef int HFILE;
typedef void *HANDLE;
typedef void *LPVOID;
/* Each handle points to its own struct that is never defined. Passing an HDC where an HWND is
   wanted fails to compile, and no handle can be dereferenced. HMODULE is the exception in being
   the same type as HINSTANCE. */
typedef struct HWND__ *HWND;
typedef struct HINSTANCE__ *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HKEY__ *HKEY;
typedef struct HDC__ *HDC;
typedef struct HBRUSH__ *HBRUSH;
typedef struct HCURSOR__ *HCURSOR;
typedef struct HICON__ *HICON;
typedef struct HRSRC__ *HRSRC;
typedef HANDLE HGLOBAL;
/* In C++ the empty list means no arguments at all, so a caller must cast the result of
   GetProcAddress to the real signature before passing any. */
typedef intptr_t (*FARPROC)();
typedef struct ITEMIDLIST__ *LPITEMIDLIST;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef intptr_t INT_PTR;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct HFONT__ *HFONT;
typedef struct HPEN__ *HPEN;
typedef void *HGDIOBJ;
typedef int (*BFFCALLBACK)(HWND, UINT, LPARAM, LPARAM);

#define HFILE_ERROR (-1)
#define OF_READ 0
#define FILE_BEGIN 0
#define FILE_END 2
#define HEAP_ZERO_MEMORY 0x8
#define S_OK 0
/* Failure is the sign bit, so positive codes count as success along with S_OK. For example,
   0x80004005 turns negative in the cast and fails, while 1 succeeds. */
#define SUCCEEDED(hr) ((HRESULT)(hr) >= 0)
#define ERROR_SUCCESS 0
#define KEY_ALL_ACCESS 0xF003F
#define REG_SZ 1
#define REG_DWORD 4
/* A number dressed as a handle, to be compared and never followed. The unsigned constant widens
   without sign extension, so it stays 0x80000002 on a 64-bit host. */
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define MB_OK 0x0
#define MB_OKCANCEL 0x1
#define MB_RETRYCANCEL 0x5
#define MB_YESNO 0x4
#define MB_ICONERROR 0x10
/* The icon values are not separate bits: 0x30 contains the 0x10 of MB_ICONERROR, so testing that
   bit alone would also match a warning. */
#define MB_ICONWARNING 0x30
#define MB_ICONINFORMATION 0x40
/* Cuts the button choice out of a style. MB_YESNO | MB_ICONWARNING is 0x34, and masking with 0xF
   leaves 4, which is MB_YESNO. The choice is a number to compare whole, since 5 (MB_RETRYCANCEL)
   shares bits with 1 and 4. */
#define MB_TYPEMASK 0xF
/* Every answer is non-zero, including IDCANCEL and IDNO, so a result has to be compared with one
   of these and not used as a truth value. */
#define IDOK 1
#define IDCANCEL 2
#define IDRETRY 4
#define IDYES 6
#define IDNO 7
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define TOKEN_ADJUST_PRIVILEGES 0x20
#define SE_PRIVILEGE_ENABLED 0x2
#define EWX_REBOOT 0x2
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x800
#define CP_ACP 0
#define CSIDL_PROGRAMS 0x02
#define CSIDL_PERSONAL 0x05
#define CSIDL_STARTUP 0x07
#define CSIDL_STARTMENU 0x0B
#define CSIDL_DESKTOPDIRECTORY 0x10
#define CSIDL_APPDATA 0x1A
#define CLSCTX_INPROC_SERVER 0x1
#define IMAGE_DIRECTORY_ENTRY_SECURITY 4
#define IMAGE_NUMBEROF_DIRECTORY_ENTRIES 16
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x4
#define NORMAL_PRIORITY_CLASS 0x20
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_SETFONT 0x0030
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_CTLCOLORSTATIC 0x0138
#define EN_CHANGE 0x0300
/* The cast to ULONG_PTR lets both macros take a pointer-sized message parameter. With WM_COMMAND,
   a wParam of 0x03000065 splits into control 0x65 (101) here and notification 0x0300 (EN_CHANGE)
   in HIWORD. */
#define LOWORD(w) ((WORD)((ULONG_PTR)(w) & 0xFFFF))
#define HIWORD(w) ((WORD)(((ULONG_PTR)(w) >> 16) & 0xFFFF))
#define SW_HIDE 0
#define SW_SHOW 5
#define HWND_BOTTOM ((HWND)1)
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define PS_NULL 5
#define TRANSPARENT 1
#define NULL_BRUSH 5
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define BIF_RETURNONLYFSDIRS 0x1
#define BIF_STATUSTEXT 0x4
#define BIF_EDITBOX 0x10
#define BFFM_INITIALIZED 1
#define WM_TIMER 0x0113
#define CS_VREDRAW 0x1
#define CS_HREDRAW 0x2
#define COLOR_WINDOW 5
#define WS_POPUP 0x80000000u
#define WS_VISIBLE 0x10000000u
#define WS_EX_TOPMOST 0x8
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define DIB_RGB_COLORS 0
/* Leaves out the terminator, so a buffer for the longest user name needs 257 characters. */
#define UNLEN 256
#define USER_PRIV_ADMIN 2
/* Carries a 16-bit number in a string pointer; the WORD cast drops any higher bits. Code that
   receives such a name must tell it from a real string before reading through it. */
#define MAKEINTRESOURCEA(i) ((LPCSTR)(ULONG_PTR)(WORD)(i))
#define IDC_ARROW MAKEINTRESOURCEA(32512)

struct GUID {
    DWORD Data1;
    WORD Data2, Data3;
    BYTE Data4[8];
};
/* Both names are the same type, so swapping the class and interface arguments of CoCreateInstance
   would still compile. */
typedef const GUID &REFIID;
typedef const GUID &REFCLSID;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize, dwMajorVersion, dwMinorVersion, dwBuildNumber, dwPlatformId;
    CHAR szCSDVersion[128];
};
/* Begins with the same fields as OSVERSIONINFOA, so its address can be cast for GetVersionExA. The
   size field tells the two apart: 148 bytes for the short form, 156 for this one. */
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize, dwMajorVersion, dwMinorVersion, dwBuildNumber, dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor, wServicePackMinor, wSuiteMask;
    BYTE wProductType, wReserved;
};

/* The filler keeps e_lfanew at its place in an executable: 2 + 29 * 2 = 60, or 0x3C, for 64 bytes
   in all. The field is signed, so bytes read from a file can make it negative. */
struct IMAGE_DOS_HEADER {
    WORD e_magic;
    WORD e_other[29];
    LONG e_lfanew;
};
/* For the IMAGE_DIRECTORY_ENTRY_SECURITY entry, VirtualAddress is an offset in the file and not an
   address in the loaded image. */
struct IMAGE_DATA_DIRECTORY {
    DWORD VirtualAddress, Size;
};
/* The 96 opaque bytes are the fixed part of the 32-bit header; the 64-bit form has a longer one,
   so this layout does not fit it. */
struct IMAGE_OPTIONAL_HEADER32 {
    BYTE fields[96];
    IMAGE_DATA_DIRECTORY DataDirectory[IMAGE_NUMBEROF_DIRECTORY_ENTRIES];
};
/* Sizes add up to 4 + 20 + 96 + 16 * 8 = 248 bytes with no padding. The security entry, index 4,
   starts at 4 + 20 + 96 + 4 * 8 = 152 from the signature. */
struct IMAGE_NT_HEADERS32 {
    DWORD Signature;
    BYTE FileHeader[20];
    IMAGE_OPTIONAL_HEADER32 OptionalHeader;
};

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};
struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};
/* Has room for one privilege, so PrivilegeCount can be at most 1 unless the caller provides more
   memory behind the struct. */
struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};

struct RECT {
    LONG left, top, right, bottom;
};
struct POINT {
    LONG x, y;
};
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};
struct WNDCLASSEXA {
    UINT cbSize, style;
    WNDPROC lpfnWndProc;
    int cbClsExtra, cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName, lpszClassName;
    HICON hIconSm;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
/* Left incomplete because it is only passed by pointer to SetDIBitsToDevice; code using this
   header cannot take its size or read its fields. */
struct BITMAPINFO;

/* Only cb has a name; the other fields are plain bytes that a caller can clear but not set by
   name. The whole is 68 bytes on any host, as it holds no pointers. */
struct STARTUPINFOA {
    DWORD cb;
    BYTE rest[64];
};
struct PROCESS_INFORMATION {
    HANDLE hProcess, hThread;
    DWORD dwProcessId, dwThreadId;
};
typedef void *LPSECURITY_ATTRIBUTES;

struct BROWSEINFOA {
    HWND hwndOwner;
    LPITEMIDLIST pidlRoot;
    LPSTR pszDisplayName;
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};

struct USER_INFO_1 {
    LPWSTR usri1_name, usri1_password;
    DWORD usri1_password_age, usri1_priv;
};

/* The COM interfaces of the shell link, with the methods setup calls. */
struct IUnknown {
    /* There is no virtual destructor, so an object is given up through Release and not with
       delete. */
    virtual HRESULT QueryInterface(REFIID riid, void **object) = 0;
    virtual DWORD AddRef() = 0;
    virtual DWORD Release() = 0;
};
/* Only these methods are declared, so the virtual table differs from the one in Windows. Objects
   used through it must be built against this header. */
struct IShellLinkA : IUnknown {
    virtual HRESULT SetPath(LPCSTR path) = 0;
    virtual HRESULT SetWorkingDirectory(LPCSTR dir) = 0;
    virtual HRESULT SetIconLocation(LPCSTR path, int icon) = 0;
};
struct IPersistFile : IUnknown {
    /* Takes a wide path while the other file calls here take narrow ones, so a narrow path has to
       go through MultiByteToWideChar first. */
    virtual HRESULT Save(LPCWSTR file, BOOL remember) = 0;
};

/* kernel32 */
DWORD GetModuleFileNameA(HMODULE module, LPSTR name, DWORD size);
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
HFILE _lopen(LPCSTR path, int mode);
HFILE _lcreat(LPCSTR path, int attribute);
LONG _llseek(HFILE file, LONG offset, int origin);
LONG _hread(HFILE file, void *buffer, LONG count);
LONG _hwrite(HFILE file, LPCCH buffer, LONG count);
HFILE _lclose(HFILE file);
HANDLE HeapCreate(DWORD options, uintptr_t initial, uintptr_t maximum);
void *HeapAlloc(HANDLE heap, DWORD flags, uintptr_t size);
BOOL HeapFree(HANDLE heap, DWORD flags, void *block);
BOOL HeapDestroy(HANDLE heap);
BOOL GetVersionExA(OSVERSIONINFOA *info);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
DWORD GetTempPathA(DWORD size, LPSTR buffer);
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);
BOOL SetCurrentDirectoryA(LPCSTR path);
UINT GetDriveTypeA(LPCSTR root);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists);
BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
/* The command line is not const, so it needs a writable buffer and a string literal will not do. */
BOOL CreateProcessA(LPCSTR program, LPSTR line, LPSECURITY_ATTRIBUTES process, LPSECURITY_ATTRIBUTES thread,
                    BOOL inherit, DWORD flags, void *environment, LPCSTR dir, STARTUPINFOA *startup,
                    PROCESS_INFORMATION *info);
LPSTR GetCommandLineA();
/* wide_length counts WCHARs and not bytes. A length of -1 means the text is terminated, and the
   terminator is then converted too. */
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wide_length);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void *LockResource(HGLOBAL resource);
void Sleep(DWORD ms);
/* The compiler may drop whatever follows a call, so an implementation must never return normally;
   it has to end the process or leave by a throw or a jump. */
[[noreturn]] void ExitProcess(UINT code);

/* advapi32 */
BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE *token);
BOOL LookupPrivilegeValueA(LPCSTR system, LPCSTR name, LUID *luid);
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disable_all, TOKEN_PRIVILEGES *state, DWORD length,
                           TOKEN_PRIVILEGES *previous, DWORD *returned);
BOOL GetUserNameA(LPSTR buffer, DWORD *size);
/* The registry calls return an error code where most others return a BOOL. Zero is ERROR_SUCCESS,
   so the truth test is the other way round. */
LONG RegOpenKeyExA(HKEY root, LPCSTR subkey, DWORD options, DWORD access, HKEY *key);
LONG RegCreateKeyExA(HKEY root, LPCSTR subkey, DWORD reserved, LPSTR cls, DWORD options, DWORD access,
                     LPSECURITY_ATTRIBUTES security, HKEY *key, DWORD *disposition);
/* size goes both ways: the room in data on entry, the bytes of the value on return. It must be set
   again before each call. */
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD *reserved, DWORD *type, BYTE *data, DWORD *size);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
LONG RegDeleteKeyA(HKEY root, LPCSTR subkey);
LONG RegCloseKey(HKEY key);

/* user32, gdi32, comctl32 */
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
HWND FindWindowA(LPCSTR cls, LPCSTR title);
BOOL ExitWindowsEx(UINT flags, DWORD reason);
void InitCommonControls();
int GetWindowTextA(HWND window, LPSTR buffer, int size);
BOOL SetWindowTextA(HWND window, LPCSTR text);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
BOOL ShowWindow(HWND window, int how);
BOOL EnableWindow(HWND window, BOOL enable);
HWND SetFocus(HWND window);
BOOL InvalidateRect(HWND window, const RECT *rect, BOOL erase);
BOOL ClientToScreen(HWND window, POINT *point);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
HWND FindWindowExA(HWND parent, HWND after, LPCSTR cls, LPCSTR title);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strike_out, DWORD charset, DWORD precision, DWORD clip, DWORD quality, DWORD pitch,
                  LPCSTR face);
HPEN CreatePen(int style, int width, DWORD colour);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetStockObject(int object);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int SetBkMode(HDC dc, int mode);
WORD RegisterClassExA(const WNDCLASSEXA *cls);
HWND CreateWindowExA(DWORD ex_style, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, void *menu, HINSTANCE instance, void *param);
BOOL DestroyWindow(HWND window);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
int GetSystemMetrics(int index);
uintptr_t SetTimer(HWND window, uintptr_t id, UINT ms, void *proc);
BOOL KillTimer(HWND window, uintptr_t id);
/* Declared BOOL but has three outcomes in Windows: zero for the quit message, -1 for an error and
   other values for a message. A loop that tests only for non-zero keeps running on an error. */
BOOL GetMessageA(MSG *msg, HWND window, UINT first, UINT last);
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessageA(const MSG *msg);
void PostQuitMessage(int code);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
HDC BeginPaint(HWND window, PAINTSTRUCT *paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT *paint);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int src_x, int src_y, UINT start,
                      UINT lines, const void *bits, const BITMAPINFO *info, UINT usage);

/* shell32, ole32 */
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST *list);
BOOL SHGetPathFromIDListA(LPITEMIDLIST list, LPSTR path);
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA *info);
HRESULT CoInitialize(void *reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID cls, IUnknown *outer, DWORD context, REFIID iid, void **object);

#endif
