/* The driver's steps that act on a window as a user would: text, clicks, keys, the folder
 * browser's selection, raw messages. */
#include "driver.h"  /* windows.h before the shell headers */

#include <commctrl.h>
#include <shlobj.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void out_id_text(const char *id, const char *text)
{
    out_begin();
    out_str("id", id);
    out_str("text", text);
    out_end();
}

void cmd_settext(int argc, char **argv)
{
    send_msg(control(argv[0]), WM_SETTEXT, 0, (LPARAM)argv[1]);
    out_id_text(argv[0], argv[1]);
}

/* WM_CHAR per character, as typing would deliver them. */
void cmd_type(int argc, char **argv)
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
void cmd_click(int argc, char **argv)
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
void cmd_cmd(int argc, char **argv)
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
void cmd_close(int argc, char **argv)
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
void cmd_key(int argc, char **argv)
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
void cmd_setfocus(int argc, char **argv)
{
    HWND c = control(argv[0]);
    send_msg(g_win, WM_NEXTDLGCTL, (WPARAM)c, TRUE);
    out_begin();
    out_str("id", argv[0]);
    out_end();
}

/* bffsel <path>: selects a folder in the folder browser (the current window). Wine's
 * browser has no edit box to type into, so the path is written into the browser's process
 * and passed with BFFM_SETSELECTIONA, which reads it there. The caller then clicks OK (1).
 * Prints the text of the tree item that got selected. */
void cmd_bffsel(int argc, char **argv)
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

/* send / post <msg> <wparam> <lparam>: a raw message to the current window (numbers only). */
void cmd_send(int argc, char **argv)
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

