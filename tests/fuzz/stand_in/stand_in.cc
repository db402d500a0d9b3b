// The Windows calls of setup and the uninstaller, modelled for fuzzing: one drive C:, the
// usual system and shell folders, files kept in memory, a registry that takes every key
// and value, message boxes answered at once (Yes, OK, Cancel), no windows on a screen.
// Every string argument is read to its end and every data argument over its whole size,
// so that the sanitizers see what a real system call would read.
#include <windows.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include <sys/mman.h>
#include <unistd.h>

#include "tests/fuzz/stand_in/world.h"

namespace standin {
namespace {

// Replaced by every reset, so a reference or pointer into the old world must not be kept across
// one.
World *g_world = new World;
// Every live heap block: its heap, and for a large one the mapping it lies in.
struct Block {
    // The number HeapCreate gave out; HeapFree and HeapDestroy match blocks by it.
    uintptr_t heap;
    // Null for a block from calloc, which is how release tells the two kinds apart.
    void *map = nullptr;
    std::size_t map_size = 0;
};
std::map<void *, Block> g_blocks;
// Starts at 1 so that no heap handle is null, which a caller would take for a failure.
uintptr_t g_next_heap = 1;

struct Open {
    // The full path in upper case, as full_key makes it; it is also the key into the world's
    // files.
    std::string key;
    bool own = false;  // the module's own file, read-only
    std::size_t pos = 0;
};
std::map<int, Open> g_open;
// Not set back by reset, so handle numbers go on rising from one run to the next.
int g_next_handle = 3;

std::set<std::string> g_keys;  // registry keys that exist, "ROOT\SUBKEY" in upper case
// Set by RegisterClassExA and called by DispatchMessageA.
WNDPROC g_window_proc = nullptr;
int g_messages_left = 0;

// A whole string argument, as the system reads it; counted when it names a path.
std::size_t touch(const char *s, bool path = false)
{
    // strlen has to find the NUL, so an unterminated argument is read past its block here, where
    // the sanitizer sees it. The path lengths add up in path_bytes, from which the fuzz driver
    // judges the work done.
    std::size_t n = std::strlen(s);
    if (path)
        g_world->path_bytes += n;
    return n;
}

void touch_bytes(const void *data, std::size_t size)
{
    // Volatile, so that the compiler cannot drop reads whose result nobody uses.
    static volatile unsigned char sink;
    for (std::size_t i = 0; i < size; i++)
        sink = sink + ((const unsigned char *)data)[i];
}

// Blocks of this size and more (setup's 1 MiB log buffer, a large image) come from fresh
// zero pages with an inaccessible page behind their last byte, so that an overrun still
// stops the run: zero-filling a megabyte from the sanitizer's heap on every run would
// make the fuzzer several times slower, and the sanitizer does not see into mappings.
constexpr std::size_t kMappedFrom = 64 << 10;

// Gives zeroed memory either way and fills in the mapping fields of `b` for release; the caller
// sets the heap. Returns null when the memory cannot be had.
void *allocate(std::size_t size, Block *b)
{
    // A request for 0 bytes still gets a block of one, so that it has an address of its own in
    // g_blocks.
    if (size < kMappedFrom)
        return std::calloc(1, size ? size : 1);
    std::size_t page = (std::size_t)sysconf(_SC_PAGESIZE);
    // With pages of 4096 bytes, 70000 bytes round up to 18 pages, 73728 bytes; the guard pages on
    // both sides make the mapping 81920.
    std::size_t data = (size + page - 1) / page * page;
    b->map_size = data + 2 * page;
    b->map = mmap(nullptr, b->map_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (b->map == MAP_FAILED)
        return nullptr;
    // The whole mapping starts out inaccessible and only the middle is opened, which leaves the
    // first and last page as guards.
    mprotect((char *)b->map + page, data, PROT_READ | PROT_WRITE);
    // Pushes the block against the rear guard page: 70000 bytes start 3728 bytes into the opened
    // part, and the byte after the last one faults.
    return (char *)b->map + page + (data - size);
}

void release(void *p, const Block &b)
{
    // The mapping begins a page or more before the block, so it is the recorded start and size
    // that are unmapped, not `p`.
    if (b.map)
        munmap(b.map, b.map_size);
    else
        std::free(p);
}

std::string upper(std::string s)
{
    // Changes a to z alone, whatever the locale; bytes above 127 stay as they are.
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return s;
}

// The folder that holds `key` ("C:\A\B" -> "C:\A"), or "" for a drive's root.
std::string parent_of(const std::string &key)
{
    std::size_t at = key.find_last_of('\\');
    // The backslash of "C:\" is at index 2. "C:\A" therefore gives "C:\" with its backslash kept,
    // and "C:\" itself gives "".
    if (at == std::string::npos || at <= 2)
        return key.size() > 3 ? key.substr(0, 3) : "";
    return key.substr(0, at);
}

// The root is not in the folder map, so it exists without being listed and cannot be removed.
bool folder_exists(const std::string &key) { return key == "C:\\" || g_world->folders.count(key); }

bool copy_out(const std::string &s, char *buffer, std::size_t size)
{
    // All or nothing: the NUL must fit too, and a buffer that is too small is left untouched. The
    // callers turn false into their own call's way of reporting it.
    if (s.size() + 1 > size)
        return false;
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return true;
}

const char *shell_folder(int id)
{
    // The folders named here are also made by reset, in upper case. An id without a case makes
    // SHGetSpecialFolderLocation fail.
    switch (id) {
    case CSIDL_PROGRAMS: return "C:\\Users\\fuzz\\Start Menu\\Programs";
    case CSIDL_PERSONAL: return "C:\\Users\\fuzz\\Documents";
    case CSIDL_STARTUP: return "C:\\Users\\fuzz\\Start Menu\\Programs\\Startup";
    case CSIDL_STARTMENU: return "C:\\Users\\fuzz\\Start Menu";
    case CSIDL_DESKTOPDIRECTORY: return "C:\\Users\\fuzz\\Desktop";
    case CSIDL_APPDATA: return "C:\\Users\\fuzz\\AppData";
    default: return nullptr;
    }
}

std::string key_name(HKEY root, const char *subkey)
{
    // Eight hex digits, the backslash and the NUL take 10 bytes. The root is part of the name so
    // that the same subkey under two roots stays two keys.
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%08X\\", (unsigned)(uintptr_t)root);
    return prefix + upper(subkey);
}

// The shell link object: the paths it is given must be whole strings of at most 259 bytes.
struct Link : IShellLinkA {
    // Lives inside the one static link object, so the reference counts are constants and Release
    // frees nothing.
    struct Persist : IPersistFile {
        HRESULT QueryInterface(REFIID, void **) override { return -1; }
        DWORD AddRef() override { return 1; }
        DWORD Release() override { return 0; }
        HRESULT Save(LPCWSTR file, BOOL) override
        {
            // Counts 16-bit units by hand up to the NUL. 259 of them pass; 260 leave no room for
            // the NUL in a MAX_PATH buffer and stop the run.
            std::size_t n = 0;
            while (file[n])
                n++;
            if (n >= MAX_PATH)
                std::abort();
            g_world->links_saved++;
            return S_OK;
        }
    } persist;
    HRESULT QueryInterface(REFIID, void **object) override
    {
        *object = &persist;
        return S_OK;
    }
    DWORD AddRef() override { return 1; }
    DWORD Release() override { return 0; }
    // The length excludes the NUL, so 259 bytes are accepted and 260 refused.
    HRESULT SetPath(LPCSTR path) override { return touch(path, true) < MAX_PATH ? S_OK : -1; }
    HRESULT SetWorkingDirectory(LPCSTR dir) override { return touch(dir, true) < MAX_PATH ? S_OK : -1; }
    HRESULT SetIconLocation(LPCSTR path, int) override { return touch(path, true) < MAX_PATH ? S_OK : -1; }
} g_link;

}  // namespace

// The reference holds until the next reset.
World &world() { return *g_world; }

// Brings the model back to its starting state. Has to come before each run, and before the driver
// fills in the world, since it throws the old world away.
void reset()
{
    // ExitProcess jumps out of the program without any clean-up, so blocks of the last run may
    // still be live here.
    for (auto &b : g_blocks)
        release(b.first, b.second);
    g_blocks.clear();
    delete g_world;
    g_world = new World;
    // Keys are in upper case because look-ups go through full_key. Each level is listed by itself,
    // since creating something checks that its direct parent is there.
    for (const char *f : {"C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM32", "C:\\TEMP", "C:\\PROGRAM FILES", "C:\\USERS",
                          "C:\\USERS\\FUZZ", "C:\\USERS\\FUZZ\\START MENU", "C:\\USERS\\FUZZ\\START MENU\\PROGRAMS",
                          "C:\\USERS\\FUZZ\\START MENU\\PROGRAMS\\STARTUP", "C:\\USERS\\FUZZ\\DOCUMENTS",
                          "C:\\USERS\\FUZZ\\DESKTOP", "C:\\USERS\\FUZZ\\APPDATA"})
        g_world->folders[f] = true;
    g_open.clear();
    g_keys.clear();
    g_window_proc = nullptr;
    g_messages_left = 0;
    g_next_heap = 1;
}

// Runs the program until it returns or calls ExitProcess, whichever comes first.
void run_program(void (*entry)())
{
    std::jmp_buf exit_to;
    g_world->exit_to = &exit_to;
    // setjmp gives 0 at first and 1 when ExitProcess jumps back, so entry is not started a second
    // time.
    if (!setjmp(exit_to))
        entry();
    // The jump buffer dies with this frame; with the pointer cleared, a later ExitProcess aborts
    // instead of jumping into it.
    g_world->exit_to = nullptr;
}

// With C:\TEMP as the current folder, "a.txt" becomes "C:\TEMP\A.TXT". A path with a drive is only
// put in upper case. A trailing backslash stays, so callers that look up folders by it strip it
// themselves.
std::string full_key(const char *path)
{
    std::string p = path;
    if (p.size() >= 2 && p[1] == ':')
        return upper(p);
    std::string cwd = g_world->cwd;
    if (!cwd.empty() && cwd.back() != '\\')
        cwd += '\\';
    return upper(cwd + p);
}

}  // namespace standin

using standin::g_world;
using standin::touch;

/* ---- kernel32 ---- */

DWORD GetModuleFileNameA(HMODULE, LPSTR name, DWORD size)
{
    // Returns the length without the NUL, or 0 when the name does not fit.
    return standin::copy_out(g_world->module_path, name, size) ? (DWORD)g_world->module_path.size() : 0;
}

// The + 1 keeps the handle from being null even for an empty name.
HMODULE GetModuleHandleA(LPCSTR name) { return (HMODULE)(uintptr_t)(touch(name) + 1); }

HMODULE LoadLibraryA(LPCSTR name)
{
    touch(name, true);
    return (HMODULE)(uintptr_t)1;
}

namespace {
HRESULT WINAPI get_cor_version(LPWSTR version, DWORD size, DWORD *length)
{
    static const char16_t v[] = u"v2.0.50727";
    // Sizes count characters, not bytes: ten and the NUL make 11, while sizeof v is 22.
    if (size < sizeof v / 2)
        return -1;
    std::memcpy(version, v, sizeof v);
    *length = sizeof v / 2;
    return S_OK;
}

USER_INFO_1 g_admin = {nullptr, nullptr, 0, USER_PRIV_ADMIN};
DWORD WINAPI net_user_get_info(LPCWSTR, LPCWSTR name, DWORD level, LPBYTE *info)
{
    // Reads the wide name to its NUL, as the real call would.
    while (*name)
        name++;
    *info = (LPBYTE)&g_admin;
    // The record has the layout of level 1, so any other level is reported as an error.
    return level == 1 ? 0 : 1;
}
}  // namespace

FARPROC GetProcAddress(HMODULE, LPCSTR name)
{
    if (!std::strcmp(name, "GetCORVersion"))
        return (FARPROC)(void *)get_cor_version;
    if (!std::strcmp(name, "NetUserGetInfo"))
        return (FARPROC)(void *)net_user_get_info;
    return nullptr;  // SetDefaultDllDirectories: an older Windows
}

HFILE _lopen(LPCSTR path, int)
{
    touch(path, true);
    standin::Open o;
    o.key = standin::full_key(path);
    // Tested before the file map, because the module's bytes are kept in own_file and not among
    // the world's files.
    if (o.key == standin::upper(g_world->module_path))
        o.own = true;
    else if (!g_world->files.count(o.key))
        return HFILE_ERROR;
    int h = standin::g_next_handle++;
    standin::g_open[h] = o;
    return h;
}

HFILE _lcreat(LPCSTR path, int)
{
    std::size_t n = touch(path, true);
    std::string key = standin::full_key(path);
    // Refuses an empty name, a full path of 260 bytes or more, a missing parent folder and the
    // name of an existing folder.
    if (n == 0 || key.size() >= MAX_PATH || !standin::folder_exists(standin::parent_of(key)) ||
        g_world->folders.count(key))
        return HFILE_ERROR;
    // Makes the file when it is new and empties it when it is there.
    g_world->files[key].clear();
    standin::Open o;
    o.key = key;
    int h = standin::g_next_handle++;
    standin::g_open[h] = o;
    return h;
}

LONG _llseek(HFILE file, LONG offset, int origin)
{
    auto it = standin::g_open.find(file);
    if (it == standin::g_open.end())
        return -1;
    std::size_t size = it->second.own ? g_world->own_file.size() : g_world->files[it->second.key].size();
    // FILE_END counts from the end: -4 in a file of 100 bytes gives 96. Any other origin counts
    // from the start. A position past the end is accepted.
    long long at = origin == FILE_END ? (long long)size + offset : offset;
    if (at < 0)
        return -1;
    it->second.pos = (std::size_t)at;
    return (LONG)at;
}

LONG _hread(HFILE file, void *buffer, LONG count)
{
    auto it = standin::g_open.find(file);
    if (it == standin::g_open.end() || count < 0)
        return -1;
    const std::uint8_t *data;
    std::size_t size;
    if (it->second.own) {
        data = g_world->own_file.data();
        size = g_world->own_file.size();
    } else {
        const std::string &s = g_world->files[it->second.key];
        data = (const std::uint8_t *)s.data();
        size = s.size();
    }
    // Brings a position past the end back to it, so that size - pos cannot wrap. A read there
    // returns 0 bytes.
    std::size_t pos = std::min(it->second.pos, size);
    std::size_t n = std::min((std::size_t)count, size - pos);
    std::memcpy(buffer, data + pos, n);
    it->second.pos = pos + n;
    return (LONG)n;
}

LONG _hwrite(HFILE file, LPCCH buffer, LONG count)
{
    auto it = standin::g_open.find(file);
    if (it == standin::g_open.end() || it->second.own || count < 0)
        return -1;
    // Data goes to the end of the file, whatever position _llseek has set; the module's own file
    // was refused above.
    g_world->files[it->second.key].append(buffer, (std::size_t)count);
    return count;
}

// Closing the same handle twice fails the second time, as the entry is gone.
HFILE _lclose(HFILE file) { return standin::g_open.erase(file) ? 0 : HFILE_ERROR; }

HANDLE HeapCreate(DWORD, uintptr_t, uintptr_t) { return (HANDLE)standin::g_next_heap++; }

void *HeapAlloc(HANDLE heap, DWORD, uintptr_t size)
{
    // The limit makes a huge size taken from the input fail like a lack of memory, and so runs the
    // caller's path for that.
    if (size > standin::kHeapBlockMax)
        return nullptr;
    standin::Block b;
    b.heap = (uintptr_t)heap;
    void *p = standin::allocate(size, &b);
    if (p)
        standin::g_blocks[p] = b;
    return p;
}

BOOL HeapFree(HANDLE heap, DWORD, void *block)
{
    // A null block is not in the map either, so freeing one stops the run as well.
    auto it = standin::g_blocks.find(block);
    if (it == standin::g_blocks.end() || it->second.heap != (uintptr_t)heap)
        std::abort();  // not a block of this heap: a real heap would be corrupted
    standin::release(block, it->second);
    standin::g_blocks.erase(it);
    return TRUE;
}

// A destroyed heap takes its blocks with it, so that a read of one afterwards is a
// use after free to the sanitizer (or a fault, for a mapped block).
BOOL HeapDestroy(HANDLE heap)
{
    for (auto it = standin::g_blocks.begin(); it != standin::g_blocks.end();) {
        if (it->second.heap == (uintptr_t)heap) {
            standin::release(it->first, it->second);
            // erase returns the next entry; going on from the erased iterator would be undefined.
            it = standin::g_blocks.erase(it);
        } else {
            ++it;
        }
    }
    return TRUE;
}

BOOL GetVersionExA(OSVERSIONINFOA *info)
{
    // The product type lies beyond the end of the shorter structure, so it is written only when
    // the caller has announced the longer one.
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA)) {
        OSVERSIONINFOEXA *ex = (OSVERSIONINFOEXA *)info;
        ex->wProductType = 1;
    }
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    // 19 is the length without the NUL, 20 the size a buffer needs. The two calls below answer in
    // the same way.
    return standin::copy_out("C:\\WINDOWS\\system32", buffer, size) ? 19 : 20;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) { return standin::copy_out("C:\\WINDOWS", buffer, size) ? 10 : 11; }

DWORD GetTempPathA(DWORD size, LPSTR buffer) { return standin::copy_out("C:\\TEMP\\", buffer, size) ? 8 : 9; }

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES)
{
    std::size_t n = touch(path, true);
    std::string key = standin::full_key(path);
    // Stops at three characters so that "C:\" keeps its backslash.
    while (key.size() > 3 && key.back() == '\\')
        key.pop_back();
    // The limit is 248 bytes, as Windows keeps room for an 8.3 file name in a folder. An existing
    // name fails too, and only the last level is made: the parent must be there.
    if (n == 0 || key.size() >= MAX_PATH - 12 || standin::folder_exists(key) || g_world->files.count(key) ||
        !standin::folder_exists(standin::parent_of(key)))
        return FALSE;
    g_world->folders[key] = true;
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    touch(path, true);
    return g_world->folders.erase(standin::full_key(path)) ? TRUE : FALSE;
}

BOOL DeleteFileA(LPCSTR path)
{
    touch(path, true);
    return g_world->files.erase(standin::full_key(path)) ? TRUE : FALSE;
}

// Drive C: alone exists.
UINT GetDriveTypeA(LPCSTR root)
{
    // Needs the backslash: "C:" alone does not count as a root here.
    return standin::upper(std::string(root, touch(root))) == "C:\\" ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    touch(path, true);
    std::string key = standin::full_key(path);
    while (key.size() > 3 && key.back() == '\\')
        key.pop_back();
    if (key.size() >= MAX_PATH || !standin::folder_exists(key))
        return FALSE;
    // Kept without a trailing backslash except for the root; full_key puts one in when it joins.
    g_world->cwd = key;
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    const std::string &cwd = g_world->cwd;
    // Length without the NUL on success, otherwise the size needed with it.
    return standin::copy_out(cwd, buffer, size) ? (DWORD)cwd.size() : (DWORD)cwd.size() + 1;
}

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL)
{
    touch(from, true);
    touch(to, true);
    // Reports a failure after reading both paths; no file changes.
    return FALSE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD)
{
    touch(from, true);
    // A null target is allowed: it asks for deletion instead of a move.
    if (to)
        touch(to, true);
    return TRUE;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    touch(section);
    touch(key);
    touch(value);
    touch(file, true);
    return TRUE;
}

BOOL CreateProcessA(LPCSTR program, LPSTR line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, void *,
                    LPCSTR, STARTUPINFOA *, PROCESS_INFORMATION *)
{
    touch(program, true);
    touch(line);
    // Nothing is started, so the caller goes on as after a failed start.
    return FALSE;
}

LPSTR GetCommandLineA() { return (LPSTR)g_world->command_line.c_str(); }

int MultiByteToWideChar(UINT, DWORD, LPCSTR text, int length, LPWSTR wide, int wide_length)
{
    // A negative length means a NUL-terminated text, and the NUL then counts as converted too:
    // "abc" gives 4.
    std::size_t n = length < 0 ? touch(text) + 1 : (std::size_t)length;
    if (n > (std::size_t)wide_length)
        return 0;
    // Each byte becomes one unit; the cast keeps bytes above 127 from turning into negative
    // values.
    for (std::size_t i = 0; i < n; i++)
        wide[i] = (unsigned char)text[i];
    return (int)n;
}

HRSRC FindResourceA(HMODULE, LPCSTR, LPCSTR type)
{
    touch(type);
    return g_world->resource.empty() ? nullptr : (HRSRC)(uintptr_t)1;
}

// Points straight into the world's resource bytes, which stay in place until they are changed or
// reset.
HGLOBAL LoadResource(HMODULE, HRSRC resource) { return resource ? g_world->resource.data() : nullptr; }

void *LockResource(HGLOBAL resource) { return resource; }

void Sleep(DWORD) {}

void ExitProcess(UINT)
{
    // Outside run_program there is no frame to jump to.
    if (!g_world->exit_to)
        std::abort();
    std::longjmp(*(std::jmp_buf *)g_world->exit_to, 1);
}

/* ---- advapi32 ---- */

BOOL OpenProcessToken(HANDLE, DWORD, HANDLE *token)
{
    *token = (HANDLE)(uintptr_t)1;
    return TRUE;
}

BOOL LookupPrivilegeValueA(LPCSTR, LPCSTR name, LUID *luid)
{
    touch(name);
    luid->LowPart = 19;
    luid->HighPart = 0;
    return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE, BOOL, TOKEN_PRIVILEGES *state, DWORD, TOKEN_PRIVILEGES *, DWORD *)
{
    standin::touch_bytes(state, sizeof *state);
    return TRUE;
}

BOOL GetUserNameA(LPSTR buffer, DWORD *size)
{
    // The size includes the NUL, on the way in and out: 5 for "fuzz".
    if (!standin::copy_out("fuzz", buffer, *size))
        return FALSE;
    *size = 5;
    return TRUE;
}

LONG RegOpenKeyExA(HKEY root, LPCSTR subkey, DWORD, DWORD, HKEY *key)
{
    touch(subkey);
    std::string name = standin::key_name(root, subkey);
    // One key exists from the start; others can be opened once RegCreateKeyExA has made them and
    // until RegDeleteKeyA removes them.
    if (name != standin::key_name(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion") &&
        !standin::g_keys.count(name))
        return 2;  // ERROR_FILE_NOT_FOUND
    *key = (HKEY)(uintptr_t)0x1000;
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY root, LPCSTR subkey, DWORD, LPSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, HKEY *key,
                     DWORD *)
{
    touch(subkey);
    // Creating a key that is there already succeeds and changes nothing.
    standin::g_keys.insert(standin::key_name(root, subkey));
    *key = (HKEY)(uintptr_t)0x1000;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY, LPCSTR name, DWORD *, DWORD *type, BYTE *data, DWORD *size)
{
    touch(name);
    static const char value[] = "C:\\Program Files";
    if (type)
        *type = REG_SZ;
    // The value takes 17 bytes with its NUL. A smaller buffer is left alone and the size needed is
    // handed back, so that the caller can ask again.
    if (*size < sizeof value) {
        *size = sizeof value;
        return 234;  // ERROR_MORE_DATA
    }
    std::memcpy(data, value, sizeof value);
    *size = sizeof value;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY, LPCSTR name, DWORD, DWORD type, const BYTE *data, DWORD size)
{
    // A null name stands for the key's default value.
    if (name)
        touch(name);
    standin::touch_bytes(data, size);
    if (type == REG_SZ && (size == 0 || data[size - 1] != 0))
        std::abort();  // a string value must carry its NUL
    g_world->values_set++;
    return ERROR_SUCCESS;
}

LONG RegDeleteValueA(HKEY, LPCSTR name)
{
    if (name)
        touch(name);
    return ERROR_SUCCESS;
}

LONG RegDeleteKeyA(HKEY root, LPCSTR subkey)
{
    touch(subkey);
    standin::g_keys.erase(standin::key_name(root, subkey));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY) { return ERROR_SUCCESS; }

/* ---- user32, gdi32, comctl32 ---- */

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT style)
{
    touch(text);
    if (caption)
        touch(caption);
    g_world->message_boxes++;
    // The mask removes the icon and button flags, so MB_YESNO | MB_ICONWARNING still answers Yes.
    switch (style & MB_TYPEMASK) {
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_OKCANCEL: return IDOK;
    default: return IDOK;
    }
}

HWND FindWindowA(LPCSTR cls, LPCSTR title)
{
    touch(cls);
    if (title)
        touch(title);
    return nullptr;
}

BOOL ExitWindowsEx(UINT, DWORD) { return TRUE; }

void InitCommonControls() {}

int GetWindowTextA(HWND window, LPSTR buffer, int size)
{
    // Returns before size - 1 could wrap around for a size of 0.
    if (size <= 0)
        return 0;
    const std::string &text = g_world->texts[window];
    std::size_t n = std::min(text.size(), (std::size_t)size - 1);
    std::memmove(buffer, text.data(), n);
    buffer[n] = 0;
    return (int)n;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    std::string &now = g_world->texts[window];
    std::string was = now;
    now.assign(text, touch(text));
    // Called for a real change only, so a handler that sets the same text again does not run
    // itself without end.
    if (now != was && g_world->on_text_set)
        g_world->on_text_set(window);
    return TRUE;
}

// The modal dialog runs as long as the world's driver sends it messages.
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR, HWND, DLGPROC proc, LPARAM)
{
    // Cleared before the driver starts, as the driver watches it to see whether its clicks closed
    // the dialog. The result stays -1 unless EndDialog is called.
    g_world->dialog_ended = false;
    g_world->dialog_result = -1;
    if (g_world->run_dialog)
        g_world->run_dialog((HWND)(uintptr_t)11, proc);
    return g_world->dialog_ended ? g_world->dialog_result : -1;
}

BOOL EndDialog(HWND, INT_PTR result)
{
    // Only takes a note: the driver regains control when the dialog procedure returns.
    g_world->dialog_ended = true;
    g_world->dialog_result = result;
    return TRUE;
}

// A control's handle: its id above a base that no other handle uses.
HWND GetDlgItem(HWND, int id) { return (HWND)(uintptr_t)(0x1000 + id); }

LRESULT SendMessageA(HWND, UINT, WPARAM, LPARAM) { return 0; }

BOOL ShowWindow(HWND, int) { return TRUE; }

BOOL EnableWindow(HWND window, BOOL enable)
{
    // A window not seen before counts as enabled. The old state is returned as the real call does
    // it: nonzero when the window was disabled.
    bool was = g_world->disabled[window];
    g_world->disabled[window] = !enable;
    return was;
}

HWND SetFocus(HWND) { return nullptr; }

BOOL InvalidateRect(HWND, const RECT *, BOOL)
{
    // Sends no message itself; the driver sees the flag, clears it and sends WM_PAINT.
    g_world->repaint_asked = true;
    return TRUE;
}

BOOL ClientToScreen(HWND, POINT *point)
{
    point->x += 100;
    point->y += 100;
    return TRUE;
}

BOOL SetWindowPos(HWND, HWND, int, int, int, int, UINT) { return TRUE; }

// The folder browser's children are all there; among the top-level windows (no parent,
// as setup looks for another setup's splash) there is none of ours.
HWND FindWindowExA(HWND parent, HWND, LPCSTR cls, LPCSTR title)
{
    if (cls)
        touch(cls);
    if (title)
        touch(title);
    return parent ? (HWND)(uintptr_t)31 : nullptr;
}

HFONT CreateFontA(int, int, int, int, int, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, LPCSTR face)
{
    touch(face);
    return (HFONT)(uintptr_t)41;
}

HPEN CreatePen(int, int, DWORD) { return (HPEN)(uintptr_t)42; }

HGDIOBJ SelectObject(HDC, HGDIOBJ) { return nullptr; }

HGDIOBJ GetStockObject(int) { return (HGDIOBJ)(uintptr_t)43; }

BOOL Rectangle(HDC, int, int, int, int) { return TRUE; }

int SetBkMode(HDC, int) { return 0; }

WORD RegisterClassExA(const WNDCLASSEXA *cls)
{
    touch(cls->lpszClassName);
    standin::g_window_proc = cls->lpfnWndProc;
    return 1;
}

HWND CreateWindowExA(DWORD, LPCSTR cls, LPCSTR title, DWORD, int, int, int, int, HWND, void *, HINSTANCE, void *)
{
    touch(cls);
    if (title)
        touch(title);
    return (HWND)(uintptr_t)7;
}

BOOL DestroyWindow(HWND) { return TRUE; }

HCURSOR LoadCursorA(HINSTANCE, LPCSTR) { return nullptr; }

int GetSystemMetrics(int index) { return index == SM_CXSCREEN ? 1024 : 768; }

// The splash's message loop sees one paint and then its timer.
uintptr_t SetTimer(HWND, uintptr_t id, UINT, void *)
{
    standin::g_messages_left = 2;
    return id;
}

BOOL KillTimer(HWND, uintptr_t) { return TRUE; }

BOOL GetMessageA(MSG *msg, HWND, UINT, UINT)
{
    if (standin::g_messages_left <= 0)
        return FALSE;
    msg->hwnd = (HWND)(uintptr_t)7;
    // The first call finds 2 and gives the paint, the second finds 1 and gives the timer, the
    // third ends the loop above.
    msg->message = standin::g_messages_left-- == 2 ? WM_PAINT : WM_TIMER;
    msg->wParam = 1;
    msg->lParam = 0;
    return TRUE;
}

BOOL TranslateMessage(const MSG *) { return FALSE; }

LRESULT DispatchMessageA(const MSG *msg)
{
    return standin::g_window_proc ? standin::g_window_proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

// Makes the next GetMessageA return FALSE, even with a message still to come.
void PostQuitMessage(int) { standin::g_messages_left = 0; }

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

HDC BeginPaint(HWND, PAINTSTRUCT *paint)
{
    std::memset(paint, 0, sizeof *paint);
    return (HDC)(uintptr_t)9;
}

BOOL EndPaint(HWND, const PAINTSTRUCT *) { return TRUE; }

int SetDIBitsToDevice(HDC, int, int, DWORD, DWORD, int, int, UINT, UINT lines, const void *bits,
                      const BITMAPINFO *info, UINT)
{
    // Hands the drawing to the driver's check, which knows the block the bitmap must lie in.
    if (g_world->on_draw)
        g_world->on_draw(info, bits, lines);
    return (int)lines;
}

/* ---- shell32, ole32 ---- */

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST *list)
{
    // The item list is no real pointer but the folder's id plus 1, which SHGetPathFromIDListA
    // takes off again.
    if (!standin::shell_folder(folder))
        return -1;
    *list = (LPITEMIDLIST)(uintptr_t)(folder + 1);
    return S_OK;
}

BOOL SHGetPathFromIDListA(LPITEMIDLIST list, LPSTR path)
{
    const char *p = standin::shell_folder((int)(uintptr_t)list - 1);
    return p && standin::copy_out(p, path, MAX_PATH);
}

// The user picks the Documents folder.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA *info)
{
    touch(info->lpszTitle);
    // Runs the caller's callback as the real browser does once its window is up, with the caller's
    // own lParam.
    if (info->lpfn)
        info->lpfn((HWND)(uintptr_t)32, BFFM_INITIALIZED, 0, info->lParam);
    return (LPITEMIDLIST)(uintptr_t)(CSIDL_PERSONAL + 1);
}

HRESULT CoInitialize(void *) { return S_OK; }

void CoUninitialize() {}

// Hands out the same static link each time, whatever class is asked for; its QueryInterface then
// gives the part that saves.
HRESULT CoCreateInstance(REFCLSID, IUnknown *, DWORD, REFIID, void **object)
{
    *object = static_cast<IShellLinkA *>(&standin::g_link);
    return S_OK;
}
