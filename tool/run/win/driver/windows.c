/* Finding the windows of the programs being driven, and talking to them.
 *
 * Everything goes through window messages and the window manager's own queries, so it works
 * on the windows of another process: texts are read with WM_GETTEXT (GetWindowText returns
 * "" for another process's Edit), and every message is sent with a timeout, so that a hung
 * program fails the step instead of hanging the driver. */
#include <stdlib.h>
#include <string.h>

#include "driver.h"

DWORD g_timeout = 20000;
DWORD g_self;
HWND g_win;
DWORD g_pid;
HANDLE g_proc;

DWORD arg_ms(int argc, char **argv, int i, DWORD dflt)
{
    char *end;
    unsigned long v;
    if (i >= argc)
        return dflt;
    v = strtoul(argv[i], &end, 0);
    if (*end || end == argv[i])
        fail("not a number of milliseconds: \"%s\"", argv[i]);
    return (DWORD)v;
}

long arg_num(const char *s, const char *what)
{
    char *end;
    long v = strtol(s, &end, 0);
    if (*end || end == s)
        fail("not a %s: \"%s\"", what, s);
    return v;
}

void need_window(void)
{
    if (!g_win)
        fail("no current window: start with wait or msgbox");
    if (!IsWindow(g_win))
        fail("the current window %p is gone", (void *)g_win);
}

void set_current(HWND w)
{
    g_win = w;
    GetWindowThreadProcessId(w, &g_pid);
    if (g_proc)
        CloseHandle(g_proc);
    g_proc = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, g_pid);
}

/* The program file of the current window's process, e.g. to tell a relaunched copy from the
 * program that was started. */
const char *image_of_current(void)
{
    static char path[MAX_PATH];
    DWORD size = sizeof path;
    if (!g_proc || !QueryFullProcessImageNameA(g_proc, 0, path, &size))
        return "?";
    return path;
}

/* A BM_CLICK sent with SendMessage returns only when the button's handler does: a button
 * that opens a modal window would keep us waiting, hence the hint. */
LRESULT send_msg(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, g_timeout, &result))
        fail("window %p did not answer message 0x%x within %u ms (for a button that opens a "
             "modal window use the p-form: pclick, pcmd)", (void *)w, msg, (unsigned)g_timeout);
    return (LRESULT)result;
}

const char *text_of(HWND w, char *buf, int size)
{
    buf[0] = 0;
    send_msg(w, WM_GETTEXT, size, (LPARAM)buf);
    buf[size - 1] = 0;
    return buf;
}

const char *class_of(HWND w, char *buf, int size)
{
    if (!GetClassNameA(w, buf, size))
        buf[0] = 0;
    return buf;
}

int class_matches(HWND w, const char *cls)
{
    char buf[256];
    return strcmp(cls, "*") == 0 || lstrcmpiA(class_of(w, buf, sizeof buf), cls) == 0;
}

/* A child of the current window by its dialog id. The walk is the fallback for ids that
 * GetDlgItem does not find by value, such as the 0xFFFF of a message box's text. */
HWND control(const char *id_arg)
{
    long id = arg_num(id_arg, "control id");
    HWND c;
    need_window();
    c = GetDlgItem(g_win, (int)id);
    if (c)
        return c;
    for (c = GetWindow(g_win, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if ((long)(WORD)GetDlgCtrlID(c) == (id & 0xFFFF))
            return c;
    fail("window %p has no control with id %d", (void *)g_win, (int)id);
    return 0;
}

HWND focus_of(HWND w)
{
    GUITHREADINFO gi;
    memset(&gi, 0, sizeof gi);
    gi.cbSize = sizeof gi;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, 0), &gi))
        return 0;
    return gi.hwndFocus;
}

struct find {
    const char *cls, *caption;
    int (*accept)(HWND);
    HWND found;
};

static BOOL CALLBACK find_top(HWND w, LPARAM lp)
{
    struct find *f = (struct find *)lp;
    DWORD pid;
    char buf[TEXT_MAX];
    GetWindowThreadProcessId(w, &pid);
    if (pid == g_self || !IsWindowVisible(w))
        return TRUE;
    if (f->cls && !class_matches(w, f->cls))
        return TRUE;
    if (f->caption && strcmp(f->caption, "*") != 0) {
        GetWindowTextA(w, buf, sizeof buf);
        if (strcmp(buf, f->caption) != 0)
            return TRUE;
    }
    if (f->accept && !f->accept(w))
        return TRUE;
    f->found = w;
    return FALSE;
}

/* The first visible top-level window of another process with this class and caption ("*"
 * or 0: any) that accept takes, polled every POLL_MS for up to ms. */
HWND poll_top(const char *cls, const char *caption, int (*accept)(HWND), DWORD ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        struct find f = { cls, caption, accept, 0 };
        EnumWindows(find_top, (LPARAM)&f);
        if (f.found)
            return f.found;
        if (GetTickCount() - start >= ms)
            return 0;
        Sleep(POLL_MS);
    }
}

static BOOL CALLBACK out_top(HWND w, LPARAM lp)
{
    DWORD pid;
    char cls[256], cap[TEXT_MAX];
    GetWindowThreadProcessId(w, &pid);
    if (pid == g_self || !IsWindowVisible(w))
        return TRUE;
    GetWindowTextA(w, cap, sizeof cap);
    out_open(0, '{');
    out_ptr("hwnd", w);
    out_int("pid", (long)pid);
    out_str("class", class_of(w, cls, sizeof cls));
    out_str("caption", cap);
    out_close('}');
    return TRUE;
}

void out_top_windows(void)
{
    out_open("windows", '[');
    EnumWindows(out_top, 0);
    out_close(']');
}

void fail_not_found(const char *what, DWORD ms)
{
    fail_with(out_top_windows, "no visible %s after %u ms", what, (unsigned)ms);
}
