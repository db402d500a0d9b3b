/* The driver's steps and their table: here the ones that find windows and look at them;
 * expect.c checks them, input.c acts on them. Most steps work on the current window, which
 * wait and msgbox set; controls are named by their dialog id (decimal or 0x hex), arguments
 * are taken literally. Waits poll every POLL_MS up to the step's timeout (default 20000 ms,
 * or QV_DRIVER_TIMEOUT in the environment). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "driver.h"

/* ------------------------------------------------------------------------------------------ */
/* Finding windows */

static void out_window(HWND w)
{
    /* Describes the current window, not just w: pid and image come from what set_current recorded,
       so w must already have been made current. */
    char cap[TEXT_MAX], cls[256];
    GetWindowTextA(w, cap, sizeof cap);
    out_ptr("hwnd", w);
    out_int("pid", (long)g_pid);
    out_str("class", class_of(w, cls, sizeof cls));
    out_str("caption", cap);
    out_str("image", image_of_current());
}

/* wait <class> <caption> [ms]: poll_top does the matching and the polling, with no extra accept
   test. A window that does not turn up in time ends the step as a failure, and the message repeats
   both patterns as they were given. */
static void cmd_wait(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 2, g_timeout);
    HWND w = poll_top(argv[0], argv[1], 0, ms);
    if (!w) {
        char what[TEXT_MAX];
        snprintf(what, sizeof what, "window of class \"%s\" with caption \"%s\"", argv[0], argv[1]);
        fail_not_found(what, ms);
    }
    /* This has to come before out_window, which prints g_pid and the image of the current window;
       in the other order the line would mix this window's caption with the previous window's
       process. */
    set_current(w);
    out_begin();
    out_window(w);
    out_end();
}

/* waitgone [ms]: a hidden window counts as gone just as a destroyed one does. g_win and g_proc are
   left as they are, so exitcode-wait can follow and still ask about the same process. */
static void cmd_waitgone(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 0, g_timeout), start = GetTickCount();
    if (!g_win)
        fail("no current window: start with wait or msgbox");
    while (IsWindow(g_win) && IsWindowVisible(g_win)) {
        /* The unsigned subtraction stays right when the tick counter wraps: start 0xFFFFFFF0 and
           now 0x10 give 32 ms. Comparing against start + ms would not. */
        if (GetTickCount() - start >= ms)
            fail("window %p is still visible after %u ms", (void *)g_win, (unsigned)ms);
        Sleep(POLL_MS);
    }
    out_begin();
    out_ptr("hwnd", g_win);
    out_int("ms", (long)(GetTickCount() - start));
    out_end();
}

/* top: takes one look without waiting, and needs no current window, so it can run as the first
   step. */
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
    char caption[TEXT_MAX], text[TEXT_MAX], buttons[512], dflt[256];
    const char *icon;
    /* Class and caption are left 0, so is_msgbox alone decides which top-level window is accepted. */
    HWND w = poll_top(0, 0, is_msgbox, ms);
    if (!w)
        fail_not_found("message box", ms);
    set_current(w);
    GetWindowTextA(w, caption, sizeof caption);
    msgbox_text(w, text, sizeof text);
    msgbox_buttons(w, buttons, sizeof buttons);
    dialog_default(w, dflt, sizeof dflt);
    /* The box may not be painted yet when it becomes visible. */
    for (start = GetTickCount();; Sleep(POLL_MS)) {
        /* Only "unknown" is retried; "none" is an answer and ends the loop at once. The 2000 ms
           here are counted separately from the step's own timeout, and when they run out "unknown"
           is printed rather than failing the step. */
        icon = msgbox_icon(w);
        if (strcmp(icon, "unknown") != 0 || GetTickCount() - start >= 2000)
            break;
    }
    out_begin();
    out_str("caption", caption);
    out_str("text", text);
    out_str("buttons", buttons);
    out_str("icon", icon);
    out_str("default", dflt);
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
    /* Labels are compared without their & and without regard to case, so "yes" finds a button
       reading "&Yes". The loop condition tests found as well, which makes the first match in
       z-order win. */
    for (c = GetWindow(box, GW_CHILD); c && !found; c = GetWindow(c, GW_HWNDNEXT))
        if (lstrcmpiA(class_of(c, cls, sizeof cls), "Button") == 0 &&
            lstrcmpiA(button_label(c, t, sizeof t), argv[0]) == 0)
            found = c;
    /* An argument that matches no label is taken as a control id. Labels go first, so a button
       whose text is a number is found by that text before the number is tried as an id. */
    if (!found)
        found = control(argv[0]);
    if (!IsWindowVisible(found) || !IsWindowEnabled(found))
        fail("button %s of the message box is hidden or disabled", argv[0]);
    /* Id and text are read before the click, because once the box has closed the button handle is
       no longer valid and the output below needs both. */
    id = GetDlgCtrlID(found);
    text_of(found, t, sizeof t);
    /* Posted, so this call does not wait for the button's handler; the loop below decides when the
       box is closed. answer takes no ms argument, which is why that loop is bounded by g_timeout. */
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
    /* GetWindow walks direct children only: controls nested inside a child window, such as a page
       dialog within a wizard, do not appear in the list. */
    for (c = GetWindow(g_win, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        char rect[64];
        GetWindowRect(c, &r);
        /* A RECT is laid out as two POINTs, hence the count of 2. With the client origin at screen
           100,200, a child at 110,230 to 185,253 becomes 10,30 to 85,53 and prints as 75x23+10+30. */
        MapWindowPoints(0, g_win, (POINT *)&r, 2);
        snprintf(rect, sizeof rect, "%ldx%ld+%ld+%ld", r.right - r.left, r.bottom - r.top, r.left, r.top);
        out_open(0, '{');
        out_int("id", GetDlgCtrlID(c));
        out_str("class", class_of(c, cls, sizeof cls));
        out_str("text", text_of(c, buf, sizeof buf));
        out_bool("visible", IsWindowVisible(c));
        out_bool("enabled", IsWindowEnabled(c));
        /* buf is used twice per child: the text has to go out through out_str before the style
           overwrites it. */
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
    /* With an id the rectangle is the control's; without one the comma expression first makes sure
       that there is a current window, then yields it. */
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

/* winrect: x, y, w and h are the outer window in screen coordinates, frame included. The client
   area is given as a size only, since GetClientRect sets left and top to 0 and so right and bottom
   are its width and height. */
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
    /* Passing c back in makes FindWindowExA continue after the previous match. For n = 2 the first
       two matches raise i to 2 and the third ends the loop with c set to it; with fewer matches c
       ends as 0 and the step fails. */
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

/* exitcode-wait [pid|.] [ms]: waits for the process (default, or ".": the current window's,
 * opened when the window was found) to end and prints its exit code. */
static void cmd_exitcode_wait(int argc, char **argv)
{
    /* The default is the handle kept since the window was found, which still gives the exit code
       after the process has ended, when opening it by id could fail. */
    DWORD ms = arg_ms(argc, argv, 1, g_timeout), code = 0, pid = g_pid;
    HANDLE p = g_proc;
    int own = 0;
    /* "." stands for the default process, so that a timeout can be given without a pid, as in
       exitcode-wait . 5000. */
    if (argc > 0 && strcmp(argv[0], ".") != 0) {
        pid = (DWORD)arg_num(argv[0], "process id");
        p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
        if (!p)
            fail("cannot open process %u (error %u)", (unsigned)pid, (unsigned)GetLastError());
        /* Marks a handle opened here, to be closed below. g_proc must stay open, as later steps
           may wait on it again. */
        own = 1;
    }
    if (!p)
        fail("no process: start with wait or msgbox, or give a process id");
    /* The wait has to succeed before the code is read: for a running process GetExitCodeProcess
       reports STILL_ACTIVE (259), which would look like a real exit code. */
    if (WaitForSingleObject(p, ms) != WAIT_OBJECT_0)
        fail("process %u is still running after %u ms", (unsigned)pid, ms);
    GetExitCodeProcess(p, &code);
    if (own)
        CloseHandle(p);
    out_begin();
    out_int("pid", (long)pid);
    /* long has 32 bits on Windows, so codes from 0x80000000 up turn negative: 0xC0000005 becomes
       -1073741819. */
    out_int("code", (long)code);
    out_end();
}

/* sleep <ms>: the table requires the argument, so the default of 0 passed to arg_ms does not come
   into play. */
static void cmd_sleep(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 0, 0);
    Sleep(ms);
    out_begin();
    out_int("ms", (long)ms);
    out_end();
}

/* min and max count the arguments after the step's name. Handlers read their required argv entries
   without looking at argc, so min must cover each of them. click/pclick, cmd/pcmd and send/post
   share a handler that compares g_cmd with the posting name, so renaming one of those here means
   changing that handler too. */
static const struct command commands[] = {
    { "wait", 2, 3, cmd_wait, 0, "<class|*> <caption|*> [ms]  visible top-level window; makes it current" },
    { "waitgone", 0, 1, cmd_waitgone, 0, "[ms]  the current window is destroyed or hidden" },
    { "top", 0, 0, cmd_top, 0, "  list visible top-level windows of other processes" },
    { "msgbox", 0, 1, cmd_msgbox, 0, "[ms]  wait for a message box, make it current; its caption, text, buttons, icon, default" },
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

/* Names match exactly, case included. The result points into the static table and stays valid for
   the whole run; an unknown name gives 0. */
const struct command *find_command(const char *name)
{
    int i;
    for (i = 0; i < (int)(sizeof commands / sizeof commands[0]); i++)
        if (strcmp(name, commands[i].name) == 0)
            return &commands[i];
    return 0;
}

/* The step list comes straight from the table, so a new row shows up here by itself; the
   properties of expect are added from their own table in expect.c. */
void print_usage(FILE *f)
{
    int i;
    fprintf(f, "usage: driver.exe <command> [args] [; <command> [args]]...\n");
    for (i = 0; i < (int)(sizeof commands / sizeof commands[0]); i++)
        fprintf(f, "  %s %s\n", commands[i].name, commands[i].usage);
    fprintf(f, "expect properties:\n");
    print_properties(f);
}
