/* The driver's steps and their table. Most work on the current window, which wait and
 * msgbox set; controls are named by their dialog id (decimal or 0x hex), arguments are
 * taken literally. Waits poll every POLL_MS up to the step's timeout (default 20000 ms, or
 * QV_DRIVER_TIMEOUT in the environment). */
#include "driver.h"  /* windows.h before the shell headers */

#include <commctrl.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ------------------------------------------------------------------------------------------ */
/* Finding windows */

static void out_window(HWND w)
{
    char cap[TEXT_MAX], cls[256];
    GetWindowTextA(w, cap, sizeof cap);
    out_ptr("hwnd", w);
    out_int("pid", (long)g_pid);
    out_str("class", class_of(w, cls, sizeof cls));
    out_str("caption", cap);
    out_str("image", image_of_current());
}

static void cmd_wait(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 2, g_timeout);
    HWND w = poll_top(argv[0], argv[1], 0, ms);
    if (!w) {
        char what[TEXT_MAX];
        snprintf(what, sizeof what, "window of class \"%s\" with caption \"%s\"", argv[0], argv[1]);
        fail_not_found(what, ms);
    }
    set_current(w);
    out_begin();
    out_window(w);
    out_end();
}

static void cmd_waitgone(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 0, g_timeout), start = GetTickCount();
    if (!g_win)
        fail("no current window: start with wait or msgbox");
    while (IsWindow(g_win) && IsWindowVisible(g_win)) {
        if (GetTickCount() - start >= ms)
            fail("window %p is still visible after %u ms", (void *)g_win, (unsigned)ms);
        Sleep(POLL_MS);
    }
    out_begin();
    out_ptr("hwnd", g_win);
    out_int("ms", (long)(GetTickCount() - start));
    out_end();
}

static void cmd_top(int argc, char **argv)
{
    out_begin();
    out_top_windows();
    out_end();
}

/* msgbox [ms]: the first message box of any driven program becomes the current window. */
static void cmd_msgbox(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 0, g_timeout), start;
    char caption[TEXT_MAX], text[TEXT_MAX], buttons[512];
    const char *icon;
    HWND w = poll_top(0, 0, is_msgbox, ms);
    if (!w)
        fail_not_found("message box", ms);
    set_current(w);
    GetWindowTextA(w, caption, sizeof caption);
    msgbox_text(w, text, sizeof text);
    msgbox_buttons(w, buttons, sizeof buttons);
    /* The box may not be painted yet when it becomes visible. */
    for (start = GetTickCount();; Sleep(POLL_MS)) {
        icon = msgbox_icon(w);
        if (strcmp(icon, "unknown") != 0 || GetTickCount() - start >= 2000)
            break;
    }
    out_begin();
    out_str("caption", caption);
    out_str("text", text);
    out_str("buttons", buttons);
    out_str("icon", icon);
    out_int("pid", (long)g_pid);
    out_str("image", image_of_current());
    out_end();
}

/* answer <id|button text>: presses a button of the current message box and waits until the
 * box has closed. */
static void cmd_answer(int argc, char **argv)
{
    HWND c, box = g_win, found = 0;
    char cls[64], t[256];
    DWORD start;
    int id;
    need_window();
    if (!is_msgbox(box))
        fail("the current window is not a message box");
    for (c = GetWindow(box, GW_CHILD); c && !found; c = GetWindow(c, GW_HWNDNEXT)) {
        char *s, *d;
        if (lstrcmpiA(class_of(c, cls, sizeof cls), "Button") != 0)
            continue;
        text_of(c, t, sizeof t);
        for (s = d = t; *s; s++)
            if (*s != '&')
                *d++ = *s;
        *d = 0;
        if (lstrcmpiA(t, argv[0]) == 0)
            found = c;
    }
    if (!found)
        found = control(argv[0]);
    if (!IsWindowVisible(found) || !IsWindowEnabled(found))
        fail("button %s of the message box is hidden or disabled", argv[0]);
    id = GetDlgCtrlID(found);
    text_of(found, t, sizeof t);
    PostMessageA(found, BM_CLICK, 0, 0);
    start = GetTickCount();
    while (IsWindow(box) && IsWindowVisible(box)) {
        if (GetTickCount() - start >= g_timeout)
            fail("the message box is still open %u ms after pressing \"%s\"", (unsigned)g_timeout, t);
        Sleep(POLL_MS);
    }
    out_begin();
    out_int("id", id);
    out_str("button", t);
    out_end();
}

/* ------------------------------------------------------------------------------------------ */
/* expect <property> <id|.> <value> [ms]: polls until the property of the control (or, for
 * ".", of the current window) has the value; ms 0 checks once. */

struct property {
    const char *name;
    int of_window;      /* only "." */
    int of_control;     /* a control id */
    int numeric;        /* compared as numbers: 16 and 0x10 agree */
    void (*read)(HWND target, char *buf, int size);
    const char *usage;
};

static void read_text(HWND t, char *buf, int size)
{
    if (t == g_win)
        GetWindowTextA(t, buf, size);   /* the caption, as the window manager knows it */
    else
        text_of(t, buf, size);
}

static void read_visible(HWND t, char *buf, int size) { snprintf(buf, size, "%d", IsWindowVisible(t) ? 1 : 0); }

static void read_enabled(HWND t, char *buf, int size) { snprintf(buf, size, "%d", IsWindowEnabled(t) ? 1 : 0); }

static void read_check(HWND t, char *buf, int size)
{
    snprintf(buf, size, "%d", send_msg(t, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
}

/* The id of the control that has the focus, or none. */
static void read_focus(HWND t, char *buf, int size)
{
    HWND f = focus_of(t);
    if (f && f != t)
        snprintf(buf, size, "%d", GetDlgCtrlID(f));
    else
        snprintf(buf, size, "none");
}

/* The caption of the window that owns this one, or none (a message box shown with no owner
 * has none; one owned by the wizard has the wizard). */
static void read_owner(HWND t, char *buf, int size)
{
    HWND owner = GetWindow(t, GW_OWNER);
    snprintf(buf, size, "none");
    if (owner)
        GetWindowTextA(owner, buf, size);
}

static void read_buttons(HWND t, char *buf, int size)
{
    if (!is_msgbox(t))
        fail("the current window is not a message box");
    msgbox_buttons(t, buf, size);
}

static void read_icon(HWND t, char *buf, int size)
{
    if (!is_msgbox(t))
        fail("the current window is not a message box");
    snprintf(buf, size, "%s", msgbox_icon(t));
}

static const struct property properties[] = {
    { "text", 1, 1, 0, read_text, "WM_GETTEXT of a control; for \".\" the window's caption" },
    { "visible", 1, 1, 1, read_visible, "0 or 1" },
    { "enabled", 1, 1, 1, read_enabled, "0 or 1" },
    { "check", 0, 1, 1, read_check, "0 or 1: BM_GETCHECK is BST_CHECKED" },
    { "focus", 1, 0, 1, read_focus, "\".\": id of the control that has the focus, or none" },
    { "owner", 1, 0, 0, read_owner, "\".\": caption of the owner window, or none" },
    { "buttons", 1, 0, 0, read_buttons, "\".\": the message box's buttons, e.g. Yes,No" },
    { "icon", 1, 0, 0, read_icon, "\".\": the message box's icon: error, warning, information, question, none" },
};

static const struct property *find_property(const char *name)
{
    int i;
    for (i = 0; i < (int)(sizeof properties / sizeof properties[0]); i++)
        if (strcmp(properties[i].name, name) == 0)
            return &properties[i];
    return 0;
}

static const char *check_expect(int argc, char **argv)
{
    const struct property *p = find_property(argv[0]);
    int window = strcmp(argv[1], ".") == 0;
    if (!p)
        return "unknown property (text, visible, enabled, check, focus, owner, buttons, icon)";
    if (window && !p->of_window)
        return "this property is one of a control: give its id";
    if (!window && !p->of_control)
        return "this property is one of the current window: give \".\" as the id";
    return 0;
}

static int same_value(const struct property *p, const char *have, const char *want)
{
    char *e1, *e2;
    long a, b;
    if (!p->numeric)
        return strcmp(have, want) == 0;
    a = strtol(have, &e1, 0);
    b = strtol(want, &e2, 0);
    if (*e1 || e1 == have || *e2 || e2 == want)
        return strcmp(have, want) == 0;   /* "none" */
    return a == b;
}

static void cmd_expect(int argc, char **argv)
{
    const struct property *p = find_property(argv[0]);
    DWORD ms = arg_ms(argc, argv, 3, g_timeout), start = GetTickCount();
    HWND target;
    char have[TEXT_MAX];
    need_window();
    target = strcmp(argv[1], ".") == 0 ? g_win : control(argv[1]);
    for (;;) {
        p->read(target, have, sizeof have);
        if (same_value(p, have, argv[2]))
            break;
        if (GetTickCount() - start >= ms)
            fail("%s of %s is \"%s\" after %u ms, expected \"%s\"", p->name,
                 target == g_win ? "the window" : argv[1], have, (unsigned)ms, argv[2]);
        Sleep(POLL_MS);
    }
    out_begin();
    out_str("property", p->name);
    out_str("id", argv[1]);
    out_str("value", have);
    out_int("ms", (long)(GetTickCount() - start));
    out_end();
}

/* ------------------------------------------------------------------------------------------ */
/* Acting on controls */

static void out_id_text(const char *id, const char *text)
{
    out_begin();
    out_str("id", id);
    out_str("text", text);
    out_end();
}

static void cmd_settext(int argc, char **argv)
{
    send_msg(control(argv[0]), WM_SETTEXT, 0, (LPARAM)argv[1]);
    out_id_text(argv[0], argv[1]);
}

/* WM_CHAR per character, as typing would deliver them. */
static void cmd_type(int argc, char **argv)
{
    HWND c = control(argv[0]);
    const unsigned char *s;
    for (s = (const unsigned char *)argv[1]; *s; s++)
        send_msg(c, WM_CHAR, *s, 1);
    out_id_text(argv[0], argv[1]);
}

/* A user can press only a visible, enabled button; neither may the driver. */
static HWND pressable(const char *id)
{
    HWND c = control(id);
    if (!IsWindowVisible(c))
        fail("control %s is hidden", id);
    if (!IsWindowEnabled(c))
        fail("control %s is disabled", id);
    return c;
}

/* click sends BM_CLICK and returns when the button's handler has; pclick posts it, for a
 * button that opens a modal window. */
static void cmd_click(int argc, char **argv)
{
    char buf[256];
    HWND c = pressable(argv[0]);
    int posted = strcmp(g_cmd, "pclick") == 0;
    text_of(c, buf, sizeof buf);
    if (posted)
        PostMessageA(c, BM_CLICK, 0, 0);
    else
        send_msg(c, BM_CLICK, 0, 0);
    out_begin();
    out_str("id", argv[0]);
    out_str("text", buf);
    out_bool("posted", posted);
    out_end();
}

/* WM_COMMAND as a button's BN_CLICKED would send it, whatever the control's state. */
static void cmd_cmd(int argc, char **argv)
{
    long id = arg_num(argv[0], "command id");
    int posted = strcmp(g_cmd, "pcmd") == 0;
    WPARAM wp = MAKEWPARAM(id, BN_CLICKED);
    need_window();
    if (posted)
        PostMessageA(g_win, WM_COMMAND, wp, (LPARAM)GetDlgItem(g_win, (int)id));
    else
        send_msg(g_win, WM_COMMAND, wp, (LPARAM)GetDlgItem(g_win, (int)id));
    out_begin();
    out_int("id", id);
    out_bool("posted", posted);
    out_end();
}

/* The close box: the system command that it and Alt+F4 produce. */
static void cmd_close(int argc, char **argv)
{
    need_window();
    PostMessageA(g_win, WM_SYSCOMMAND, SC_CLOSE, 0);
    out_begin();
    out_ptr("hwnd", g_win);
    out_end();
}

static const struct { const char *name; int vk; } keys[] = {
    { "escape", VK_ESCAPE }, { "esc", VK_ESCAPE }, { "enter", VK_RETURN },
    { "return", VK_RETURN }, { "tab", VK_TAB }, { "space", VK_SPACE },
    { "backspace", VK_BACK }, { "delete", VK_DELETE }, { "left", VK_LEFT },
    { "right", VK_RIGHT }, { "up", VK_UP }, { "down", VK_DOWN }, { "home", VK_HOME },
    { "end", VK_END }, { "f1", VK_F1 }, { "f4", VK_F4 },
};

static int parse_vk(const char *s)
{
    int i;
    if (s[0] && !s[1] && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= '0' && s[0] <= '9')))
        return s[0];
    if (s[0] && !s[1] && s[0] >= 'a' && s[0] <= 'z')
        return s[0] - 'a' + 'A';
    for (i = 0; i < (int)(sizeof keys / sizeof keys[0]); i++)
        if (lstrcmpiA(s, keys[i].name) == 0)
            return keys[i].vk;
    return (int)arg_num(s, "key (escape, enter, tab, space, left, ..., f4, a letter or a number)");
}

/* key <name> or key alt+<name>: a key press posted to the control that has the focus, or to
 * the window when none has. Posted, so that the dialog manager sees it in its message loop
 * (Escape, Enter and Tab are handled there, not by the control). */
static void cmd_key(int argc, char **argv)
{
    const char *name = argv[0];
    int alt = 0, vk;
    UINT scan;
    HWND target;
    LPARAM lp;
    need_window();
    if (_strnicmp(name, "alt+", 4) == 0) {
        alt = 1;
        name += 4;
    }
    vk = parse_vk(name);
    target = focus_of(g_win);
    if (!target)
        target = g_win;
    scan = MapVirtualKeyA(vk, 0);
    lp = 1 | (scan << 16) | (alt ? 1 << 29 : 0);
    if (alt) {
        PostMessageA(target, WM_SYSKEYDOWN, vk, lp);
        PostMessageA(target, WM_SYSKEYUP, vk, lp | 0xC0000000);
    } else {
        PostMessageA(target, WM_KEYDOWN, vk, lp);
        PostMessageA(target, WM_KEYUP, vk, lp | 0xC0000000);
    }
    out_begin();
    out_str("key", argv[0]);
    out_int("vk", vk);
    out_int("control", GetDlgCtrlID(target));
    out_end();
}

/* Moves the focus the way the dialog manager does for Tab. */
static void cmd_setfocus(int argc, char **argv)
{
    HWND c = control(argv[0]);
    send_msg(g_win, WM_NEXTDLGCTL, (WPARAM)c, TRUE);
    out_begin();
    out_str("id", argv[0]);
    out_end();
}

/* ------------------------------------------------------------------------------------------ */
/* Looking at the window */

static void cmd_list(int argc, char **argv)
{
    HWND c;
    char cls[256], buf[TEXT_MAX];
    need_window();
    GetWindowTextA(g_win, buf, sizeof buf);
    out_begin();
    out_ptr("hwnd", g_win);
    out_str("caption", buf);
    out_open("children", '[');   /* in z-order */
    for (c = GetWindow(g_win, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        char rect[64];
        GetWindowRect(c, &r);
        MapWindowPoints(0, g_win, (POINT *)&r, 2);
        snprintf(rect, sizeof rect, "%ldx%ld+%ld+%ld", r.right - r.left, r.bottom - r.top, r.left, r.top);
        out_open(0, '{');
        out_int("id", GetDlgCtrlID(c));
        out_str("class", class_of(c, cls, sizeof cls));
        out_str("text", text_of(c, buf, sizeof buf));
        out_bool("visible", IsWindowVisible(c));
        out_bool("enabled", IsWindowEnabled(c));
        snprintf(buf, sizeof buf, "0x%08lx", (unsigned long)GetWindowLongA(c, GWL_STYLE));
        out_str("style", buf);
        out_str("rect", rect);   /* WxH+X+Y in the window's client area */
        out_close('}');
    }
    out_close(']');
    out_end();
}

/* rect [id]: WxH+X+Y on the screen, for import -crop (virtual desktop = root window). */
static void cmd_rect(int argc, char **argv)
{
    RECT r;
    char buf[64];
    HWND w = argc > 0 ? control(argv[0]) : (need_window(), g_win);
    GetWindowRect(w, &r);
    snprintf(buf, sizeof buf, "%ldx%ld+%ld+%ld", r.right - r.left, r.bottom - r.top, r.left, r.top);
    out_begin();
    out_str("rect", buf);
    out_int("x", r.left);
    out_int("y", r.top);
    out_int("w", r.right - r.left);
    out_int("h", r.bottom - r.top);
    out_end();
}

static void cmd_winrect(int argc, char **argv)
{
    RECT r, cr;
    char client[32];
    need_window();
    GetWindowRect(g_win, &r);
    GetClientRect(g_win, &cr);
    snprintf(client, sizeof client, "%dx%d", (int)cr.right, (int)cr.bottom);
    out_begin();
    out_int("x", r.left);
    out_int("y", r.top);
    out_int("w", r.right - r.left);
    out_int("h", r.bottom - r.top);
    out_str("client", client);
    out_end();
}

/* child-rect <class> [n]: the n-th (from 0) child of that class, in client coordinates of
 * the current window. */
static void cmd_child_rect(int argc, char **argv)
{
    long n = argc > 1 ? arg_num(argv[1], "index") : 0, i = 0;
    HWND c = 0;
    RECT r;
    need_window();
    while ((c = FindWindowExA(g_win, c, argv[0], 0)) != 0 && i < n)
        i++;
    if (!c)
        fail("window %p has no child %ld of class \"%s\"", (void *)g_win, n, argv[0]);
    GetWindowRect(c, &r);
    MapWindowPoints(0, g_win, (POINT *)&r, 2);
    out_begin();
    out_str("class", argv[0]);
    out_int("n", n);
    out_int("x", r.left);
    out_int("y", r.top);
    out_int("w", r.right - r.left);
    out_int("h", r.bottom - r.top);
    out_bool("visible", IsWindowVisible(c));
    out_end();
}

/* bffsel <path>: selects a folder in the folder browser (the current window). Wine's
 * browser has no edit box to type into, so the path is written into the browser's process
 * and passed with BFFM_SETSELECTIONA, which reads it there. The caller then clicks OK (1).
 * Prints the text of the tree item that got selected. */
static void cmd_bffsel(int argc, char **argv)
{
    HANDLE p;
    char *mem, item[MAX_PATH];
    HWND tree;
    HTREEITEM sel;
    TVITEMA tv;
    SIZE_T done;
    size_t len = strlen(argv[0]) + 1;

    need_window();
    if (len > 1024)
        fail("path too long");
    tree = FindWindowExA(g_win, 0, "SysTreeView32", 0);
    if (!tree)
        fail("the current window has no folder tree (SysTreeView32): not a folder browser");
    p = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, g_pid);
    if (!p)
        fail("cannot open process %u (error %u)", (unsigned)g_pid, (unsigned)GetLastError());
    mem = VirtualAllocEx(p, 0, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!mem)
        fail("cannot allocate memory in process %u (error %u)", (unsigned)g_pid, (unsigned)GetLastError());
    if (!WriteProcessMemory(p, mem, argv[0], len, &done) || done != len)
        fail("cannot write into process %u (error %u)", (unsigned)g_pid, (unsigned)GetLastError());
    send_msg(g_win, BFFM_SETSELECTIONA, TRUE, (LPARAM)mem);

    item[0] = 0;
    sel = (HTREEITEM)send_msg(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    if (!sel)
        fail("no folder is selected after BFFM_SETSELECTIONA \"%s\"", argv[0]);
    memset(&tv, 0, sizeof tv);
    tv.mask = TVIF_TEXT;
    tv.hItem = sel;
    tv.pszText = mem + 2048;
    tv.cchTextMax = MAX_PATH;
    WriteProcessMemory(p, mem + 1024, &tv, sizeof tv, &done);
    send_msg(tree, TVM_GETITEMA, 0, (LPARAM)(mem + 1024));
    ReadProcessMemory(p, mem + 2048, item, sizeof item, &done);
    item[sizeof item - 1] = 0;
    VirtualFreeEx(p, mem, 0, MEM_RELEASE);
    CloseHandle(p);
    out_begin();
    out_str("path", argv[0]);
    out_str("selected", item);
    out_end();
}

/* exitcode-wait [pid|.] [ms]: waits for the process (default, or ".": the current window's,
 * opened when the window was found) to end and prints its exit code. */
static void cmd_exitcode_wait(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 1, g_timeout), code = 0, pid = g_pid;
    HANDLE p = g_proc;
    int own = 0;
    if (argc > 0 && strcmp(argv[0], ".") != 0) {
        pid = (DWORD)arg_num(argv[0], "process id");
        p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
        if (!p)
            fail("cannot open process %u (error %u)", (unsigned)pid, (unsigned)GetLastError());
        own = 1;
    }
    if (!p)
        fail("no process: start with wait or msgbox, or give a process id");
    if (WaitForSingleObject(p, ms) != WAIT_OBJECT_0)
        fail("process %u is still running after %u ms", (unsigned)pid, ms);
    GetExitCodeProcess(p, &code);
    if (own)
        CloseHandle(p);
    out_begin();
    out_int("pid", (long)pid);
    out_int("code", (long)code);
    out_end();
}

static void cmd_sleep(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 0, 0);
    Sleep(ms);
    out_begin();
    out_int("ms", (long)ms);
    out_end();
}

/* send / post <msg> <wparam> <lparam>: a raw message to the current window (numbers only). */
static void cmd_send(int argc, char **argv)
{
    UINT m = (UINT)arg_num(argv[0], "message");
    WPARAM wp = (WPARAM)arg_num(argv[1], "wparam");
    LPARAM lp = (LPARAM)arg_num(argv[2], "lparam");
    int posted = strcmp(g_cmd, "post") == 0;
    long result = 0;
    need_window();
    if (posted)
        PostMessageA(g_win, m, wp, lp);
    else
        result = (long)send_msg(g_win, m, wp, lp);
    out_begin();
    out_int("msg", (long)m);
    out_bool("posted", posted);
    if (!posted)
        out_int("result", result);
    out_end();
}

static const struct command commands[] = {
    { "wait", 2, 3, cmd_wait, 0, "<class|*> <caption|*> [ms]  visible top-level window; makes it current" },
    { "waitgone", 0, 1, cmd_waitgone, 0, "[ms]  the current window is destroyed or hidden" },
    { "top", 0, 0, cmd_top, 0, "  list visible top-level windows of other processes" },
    { "msgbox", 0, 1, cmd_msgbox, 0, "[ms]  wait for a message box, make it current; its caption, text, buttons, icon" },
    { "answer", 1, 1, cmd_answer, 0, "<id|button text>  press a button of the message box, wait until it closes" },
    { "expect", 3, 4, cmd_expect, check_expect,
      "<property> <id|.> <value> [ms]  poll until it has the value (ms 0: check once)" },
    { "settext", 2, 2, cmd_settext, 0, "<id> <text>  WM_SETTEXT" },
    { "type", 2, 2, cmd_type, 0, "<id> <text>  WM_CHAR for each character" },
    { "click", 1, 1, cmd_click, 0, "<id>  BM_CLICK, sent: returns when the handler has run" },
    { "pclick", 1, 1, cmd_click, 0, "<id>  BM_CLICK, posted: for buttons that open a modal window" },
    { "cmd", 1, 1, cmd_cmd, 0, "<id>  WM_COMMAND BN_CLICKED, sent" },
    { "pcmd", 1, 1, cmd_cmd, 0, "<id>  WM_COMMAND BN_CLICKED, posted" },
    { "close", 0, 0, cmd_close, 0, "  the close box (WM_SYSCOMMAND SC_CLOSE, posted)" },
    { "key", 1, 1, cmd_key, 0, "<key|alt+key>  key press posted to the focused control" },
    { "setfocus", 1, 1, cmd_setfocus, 0, "<id>  WM_NEXTDLGCTL" },
    { "list", 0, 0, cmd_list, 0, "  every child: id, class, text, visible, enabled, style, rect" },
    { "rect", 0, 1, cmd_rect, 0, "[id]  WxH+X+Y on the screen, for import -crop" },
    { "winrect", 0, 0, cmd_winrect, 0, "  position and size of the window and its client area" },
    { "child-rect", 1, 2, cmd_child_rect, 0, "<class> [n]  client position and size of a child" },
    { "bffsel", 1, 1, cmd_bffsel, 0, "<path>  select a folder in the folder browser" },
    { "exitcode-wait", 0, 2, cmd_exitcode_wait, 0, "[pid|.] [ms]  wait for a process, print its exit code" },
    { "sleep", 1, 1, cmd_sleep, 0, "<ms>" },
    { "send", 3, 3, cmd_send, 0, "<msg> <wparam> <lparam>  raw message, sent" },
    { "post", 3, 3, cmd_send, 0, "<msg> <wparam> <lparam>  raw message, posted" },
};

const struct command *find_command(const char *name)
{
    int i;
    for (i = 0; i < (int)(sizeof commands / sizeof commands[0]); i++)
        if (strcmp(name, commands[i].name) == 0)
            return &commands[i];
    return 0;
}

void print_usage(FILE *f)
{
    int i;
    fprintf(f, "usage: driver.exe <command> [args] [; <command> [args]]...\n");
    for (i = 0; i < (int)(sizeof commands / sizeof commands[0]); i++)
        fprintf(f, "  %s %s\n", commands[i].name, commands[i].usage);
    fprintf(f, "expect properties:\n");
    for (i = 0; i < (int)(sizeof properties / sizeof properties[0]); i++)
        fprintf(f, "  %-8s %s\n", properties[i].name, properties[i].usage);
}
