/*
 * driver.exe: drives the GUI of another Windows process for the Wine tests.
 *
 *   driver.exe wait '#32770' 'Test Setup' ';' expect-text 2 Welcome ';' click 16 ';' ...
 *
 * The arguments are a list of steps separated by ";" arguments. Steps run in order; each
 * prints one line "<command>: <what it found or did>" (list and top add one line per
 * window). The first failing step prints "FAIL: step <n> (<command>): <why>" and the
 * driver exits with 1; 0 means every step passed, 2 a bad command line.
 *
 * Every test runs its programs under a wineserver of its own, so every window the driver
 * finds (other than its own) belongs to the test's programs: msgbox takes the first message
 * box of any of them, which also finds the box of a copy that the program started.
 *
 * Most steps work on the current window, which wait and msgbox set. Controls are named by
 * their dialog id (decimal or 0x hex). Texts are printed in double quotes with \\, \",
 * \r, \n, \t and \xNN escapes; arguments are taken literally.
 *
 * Everything goes through window messages and the window manager's own queries, so it works
 * on the windows of another process: texts are read with WM_GETTEXT (GetWindowText returns
 * "" for another process's Edit), buttons pressed with BM_CLICK. A BM_CLICK sent with
 * SendMessage returns only when the button's handler does: for a button that opens a modal
 * window use pclick, which posts it. Waits poll every 50 ms up to the step's timeout
 * (default 20000 ms, or QV_DRIVER_TIMEOUT in the environment).
 */
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <fcntl.h>
#include <io.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define POLL_MS 50
#define TEXT_MAX 4096

static DWORD g_timeout = 20000;
static DWORD g_self;           /* our process id: our own windows never match */
static HWND g_win;             /* current window */
static DWORD g_pid;            /* its process */
static HANDLE g_proc;          /* opened when the window is found, so its exit code outlives it */
static int g_step;
static const char *g_cmd;

/* ------------------------------------------------------------------------------------------ */
/* Output */

static void put_quoted(const char *s)
{
    putchar('"');
    for (; *s; s++) {
        unsigned char c = (unsigned char)*s;
        if (c == '\\' || c == '"')
            printf("\\%c", c);
        else if (c == '\r')
            fputs("\\r", stdout);
        else if (c == '\n')
            fputs("\\n", stdout);
        else if (c == '\t')
            fputs("\\t", stdout);
        else if (c < 0x20 || c >= 0x7f)
            printf("\\x%02x", c);
        else
            putchar(c);
    }
    putchar('"');
}

/* printf with %Q for a quoted text; each line ends with the step. */
static void vout(const char *fmt, va_list ap)
{
    for (; *fmt; fmt++) {
        if (*fmt != '%') {
            putchar(*fmt);
            continue;
        }
        fmt++;
        while (*fmt == 'l')
            fmt++;
        switch (*fmt) {
        case 'Q': put_quoted(va_arg(ap, const char *)); break;
        case 's': fputs(va_arg(ap, const char *), stdout); break;
        case 'd': printf("%d", va_arg(ap, int)); break;
        case 'u': printf("%u", va_arg(ap, unsigned)); break;
        case 'x': printf("%x", va_arg(ap, unsigned)); break;
        case 'p': printf("0x%lx", (unsigned long)(UINT_PTR)va_arg(ap, void *)); break;
        default: putchar(*fmt); break;
        }
    }
}

static void say(const char *fmt, ...)
{
    va_list ap;
    printf("%s: ", g_cmd);
    va_start(ap, fmt);
    vout(fmt, ap);
    va_end(ap);
    putchar('\n');
}

static void fail(const char *fmt, ...)
{
    va_list ap;
    printf("FAIL: step %d (%s): ", g_step, g_cmd);
    va_start(ap, fmt);
    vout(fmt, ap);
    va_end(ap);
    putchar('\n');
    exit(1);
}

/* ------------------------------------------------------------------------------------------ */
/* Arguments */

static DWORD arg_ms(int argc, char **argv, int i, DWORD dflt)
{
    char *end;
    unsigned long v;
    if (i >= argc)
        return dflt;
    v = strtoul(argv[i], &end, 0);
    if (*end || end == argv[i])
        fail("not a number of milliseconds: %Q", argv[i]);
    return (DWORD)v;
}

static long arg_num(const char *s, const char *what)
{
    char *end;
    long v = strtol(s, &end, 0);
    if (*end || end == s)
        fail("not a %s: %Q", what, s);
    return v;
}

/* ------------------------------------------------------------------------------------------ */
/* Windows of the other process */

static void need_window(void)
{
    if (!g_win)
        fail("no current window: start with wait or msgbox");
    if (!IsWindow(g_win))
        fail("the current window %p is gone", g_win);
}

static void set_current(HWND w)
{
    g_win = w;
    GetWindowThreadProcessId(w, &g_pid);
    if (g_proc)
        CloseHandle(g_proc);
    g_proc = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, g_pid);
}

/* The program file of the current window's process, e.g. to tell a relaunched copy from the
 * program that was started. */
static const char *image_of_current(void)
{
    static char path[MAX_PATH];
    DWORD size = sizeof path;
    if (!g_proc || !QueryFullProcessImageNameA(g_proc, 0, path, &size))
        return "?";
    return path;
}

/* Sends and gives up after the timeout instead of hanging with the target. */
static LRESULT send_msg(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, g_timeout, &result))
        fail("window %p did not answer message 0x%x within %u ms (for a button that opens a "
             "modal window use the p-form: pclick, pcmd)", w, msg, g_timeout);
    return (LRESULT)result;
}

static const char *text_of(HWND w, char *buf, int size)
{
    buf[0] = 0;
    send_msg(w, WM_GETTEXT, size, (LPARAM)buf);
    buf[size - 1] = 0;
    return buf;
}

static const char *class_of(HWND w, char *buf, int size)
{
    if (!GetClassNameA(w, buf, size))
        buf[0] = 0;
    return buf;
}

static HWND control(const char *id_arg)
{
    long id = arg_num(id_arg, "control id");
    HWND c;
    need_window();
    c = GetDlgItem(g_win, (int)id);
    if (!c)
        fail("window %p has no control with id %d", g_win, (int)id);
    return c;
}

static int class_matches(HWND w, const char *cls)
{
    char buf[256];
    return strcmp(cls, "*") == 0 || lstrcmpiA(class_of(w, buf, sizeof buf), cls) == 0;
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

static BOOL CALLBACK print_top(HWND w, LPARAM lp)
{
    DWORD pid;
    char cls[256], cap[TEXT_MAX];
    GetWindowThreadProcessId(w, &pid);
    if (pid == g_self || !IsWindowVisible(w))
        return TRUE;
    GetWindowTextA(w, cap, sizeof cap);
    printf("  hwnd=%p pid=%lu class=", (void *)w, pid);
    put_quoted(class_of(w, cls, sizeof cls));
    fputs(" caption=", stdout);
    put_quoted(cap);
    putchar('\n');
    return TRUE;
}

static HWND poll_top(const char *cls, const char *caption, int (*accept)(HWND), DWORD ms)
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

static void fail_not_found(const char *what, DWORD ms)
{
    printf("FAIL: step %d (%s): no visible %s after %lu ms; visible top-level windows:\n",
           g_step, g_cmd, what, ms);
    EnumWindows(print_top, 0);
    exit(1);
}

/* ------------------------------------------------------------------------------------------ */
/* Message boxes */

/* A message box is a dialog whose children are only its text (static id 0xFFFF), an icon
 * and at least one push button with a standard id IDOK..IDCONTINUE. That tells it apart from
 * the wizard and from the folder browser, whatever its caption.
 * The children are read while the program runs on: a wizard that is closing loses its
 * children one by one, and a walk that starts on its first static lines can find the list
 * cut short. Closing hides a dialog before its children go, so a window that is no longer
 * visible after the walk is not taken for a message box. */
static int is_msgbox(HWND w)
{
    HWND c;
    char cls[64];
    int text = 0, buttons = 0;
    if (!class_matches(w, "#32770"))
        return 0;
    for (c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        int id = GetDlgCtrlID(c);
        class_of(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") == 0) {
            if (id == 0xFFFF)
                text = 1;
        } else if (lstrcmpiA(cls, "Button") == 0) {
            if (id < IDOK || id > IDCONTINUE)
                return 0;
            buttons++;
        } else {
            return 0;
        }
    }
    return text && buttons && IsWindow(w) && IsWindowVisible(w);
}

static HWND msgbox_icon_control(HWND box)
{
    HWND c;
    char cls[64];
    for (c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (lstrcmpiA(class_of(c, cls, sizeof cls), "Static") == 0 &&
            (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            return c;
    return 0;
}

/* Draws a system icon at w x h on a plain background into bits (32 bpp, top-down). */
static void draw_icon(HDC dc, DWORD *bits, int w, int h, HICON icon, DWORD bg)
{
    int i;
    for (i = 0; i < w * h; i++)
        bits[i] = bg;
    GdiFlush();
    DrawIconEx(dc, 0, 0, icon, w, h, 0, 0, DI_NORMAL);
    GdiFlush();
}

/* Which standard icon the box shows, as seen on the screen: its icon control's pixels are
 * compared with each system icon, drawn once on black and once on white so that only the
 * pixels the icon covers count. "none" when the box has no visible icon, "unknown" when no
 * system icon matches (also while the box is not painted yet). */
static const char *icon_seen(HWND box)
{
    static const struct { LPCSTR id; const char *name; } icons[] = {
        { IDI_HAND, "error" }, { IDI_EXCLAMATION, "warning" },
        { IDI_ASTERISK, "information" }, { IDI_QUESTION, "question" },
    };
    HWND ic = msgbox_icon_control(box);
    RECT r;
    int w, h, n, i, k;
    BITMAPINFO bi;
    DWORD *shot, *black, *white;
    HBITMAP bshot, bblack, bwhite;
    HDC screen, mem;
    const char *best = "unknown";
    double best_score = 1e9;

    if (!ic || !IsWindowVisible(ic) || !send_msg(ic, STM_GETICON, 0, 0))
        return "none";
    GetWindowRect(ic, &r);
    w = r.right - r.left;
    h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || w > 256 || h > 256)
        return "unknown";

    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    screen = GetDC(0);
    mem = CreateCompatibleDC(screen);
    bshot = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, (void **)&shot, 0, 0);
    bblack = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, (void **)&black, 0, 0);
    bwhite = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, (void **)&white, 0, 0);

    SelectObject(mem, bshot);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();

    for (k = 0; k < (int)(sizeof icons / sizeof icons[0]); k++) {
        HICON icon = LoadIconA(0, icons[k].id);
        double diff = 0;
        SelectObject(mem, bblack);
        draw_icon(mem, black, w, h, icon, 0x000000);
        SelectObject(mem, bwhite);
        draw_icon(mem, white, w, h, icon, 0xFFFFFF);
        for (i = 0, n = 0; i < w * h; i++) {
            int c;
            if ((black[i] & 0xFFFFFF) != (white[i] & 0xFFFFFF))
                continue;          /* transparent or blended: depends on the background */
            n++;
            for (c = 0; c < 24; c += 8)
                diff += abs((int)((black[i] >> c) & 0xFF) - (int)((shot[i] >> c) & 0xFF));
        }
        if (n > w * h / 8 && diff / (3.0 * n) < best_score) {
            best_score = diff / (3.0 * n);
            best = icons[k].name;
        }
    }
    /* An exact copy scores 0; a few grey levels allow for dithering or blending. */
    if (best_score > 12)
        best = "unknown";

    SelectObject(mem, GetStockObject(DEFAULT_GUI_FONT));
    DeleteObject(bshot);
    DeleteObject(bblack);
    DeleteObject(bwhite);
    DeleteDC(mem);
    ReleaseDC(0, screen);
    return best;
}

struct msgbox_view {
    char caption[TEXT_MAX], text[TEXT_MAX], buttons[512];
    const char *icon;
};

/* Button texts in z-order, without the & of their mnemonics, joined by commas. */
static void read_msgbox(HWND box, struct msgbox_view *v, DWORD ms)
{
    HWND c;
    char cls[64], t[256];
    DWORD start = GetTickCount();

    GetWindowTextA(box, v->caption, sizeof v->caption);
    v->text[0] = 0;
    v->buttons[0] = 0;
    for (c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        class_of(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") == 0 && GetDlgCtrlID(c) == 0xFFFF)
            text_of(c, v->text, sizeof v->text);
        if (lstrcmpiA(cls, "Button") == 0 && IsWindowVisible(c)) {
            char *s, *d;
            text_of(c, t, sizeof t);
            for (s = d = t; *s; s++)
                if (*s != '&' || s[1] == '&')
                    *d++ = *s;
            *d = 0;
            if (v->buttons[0])
                strncat(v->buttons, ",", sizeof v->buttons - strlen(v->buttons) - 1);
            strncat(v->buttons, t, sizeof v->buttons - strlen(v->buttons) - 1);
        }
    }
    /* The box may not be painted yet when it becomes visible. */
    for (;;) {
        v->icon = icon_seen(box);
        if (strcmp(v->icon, "unknown") != 0 || GetTickCount() - start >= ms)
            break;
        Sleep(POLL_MS);
    }
}

static void say_msgbox(const struct msgbox_view *v)
{
    say("caption=%Q text=%Q buttons=%Q icon=%s pid=%u image=%Q", v->caption, v->text,
        v->buttons, v->icon, (unsigned)g_pid, image_of_current());
}

/* ------------------------------------------------------------------------------------------ */
/* Keys */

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

static HWND focus_of(HWND w)
{
    GUITHREADINFO gi;
    memset(&gi, 0, sizeof gi);
    gi.cbSize = sizeof gi;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, 0), &gi))
        return 0;
    return gi.hwndFocus;
}

/* ------------------------------------------------------------------------------------------ */
/* Commands */

static void cmd_wait(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 2, g_timeout);
    char cap[TEXT_MAX], cls[256];
    HWND w = poll_top(argv[0], argv[1], 0, ms);
    if (!w) {
        char what[TEXT_MAX];
        snprintf(what, sizeof what, "window of class \"%s\" with caption \"%s\"", argv[0], argv[1]);
        fail_not_found(what, ms);
    }
    set_current(w);
    GetWindowTextA(w, cap, sizeof cap);
    say("hwnd=%p pid=%u class=%Q caption=%Q image=%Q", w, (unsigned)g_pid,
        class_of(w, cls, sizeof cls), cap, image_of_current());
}

static void cmd_waitgone(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 0, g_timeout), start = GetTickCount();
    if (!g_win)
        fail("no current window: start with wait or msgbox");
    while (IsWindow(g_win) && IsWindowVisible(g_win)) {
        if (GetTickCount() - start >= ms)
            fail("window %p is still visible after %u ms", g_win, ms);
        Sleep(POLL_MS);
    }
    say("window %p is gone after %u ms", g_win, (unsigned)(GetTickCount() - start));
}

static void cmd_top(int argc, char **argv)
{
    say("visible top-level windows of other processes:");
    EnumWindows(print_top, 0);
}

static void cmd_text(int argc, char **argv)
{
    char buf[TEXT_MAX];
    say("%s %Q", argv[0], text_of(control(argv[0]), buf, sizeof buf));
}

static void cmd_expect_text(int argc, char **argv)
{
    char buf[TEXT_MAX];
    text_of(control(argv[0]), buf, sizeof buf);
    if (strcmp(buf, argv[1]) != 0)
        fail("control %s has text %Q, expected %Q", argv[0], buf, argv[1]);
    say("%s %Q", argv[0], buf);
}

static void cmd_wait_text(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 2, g_timeout), start = GetTickCount();
    char buf[TEXT_MAX];
    HWND c = control(argv[0]);
    while (strcmp(text_of(c, buf, sizeof buf), argv[1]) != 0) {
        if (GetTickCount() - start >= ms)
            fail("control %s still has text %Q after %u ms, expected %Q", argv[0], buf, ms, argv[1]);
        Sleep(POLL_MS);
    }
    say("%s %Q after %u ms", argv[0], buf, (unsigned)(GetTickCount() - start));
}

static void cmd_expect_caption(int argc, char **argv)
{
    char buf[TEXT_MAX];
    need_window();
    GetWindowTextA(g_win, buf, sizeof buf);
    if (strcmp(buf, argv[0]) != 0)
        fail("the window's caption is %Q, expected %Q", buf, argv[0]);
    say("%Q", buf);
}

/* expect-owner <caption|none>: the window that owns the current one (a message box shown
 * with no owner has none; one owned by the wizard has the wizard), by its caption. */
static void cmd_expect_owner(int argc, char **argv)
{
    char buf[TEXT_MAX] = "none";
    HWND owner;
    need_window();
    owner = GetWindow(g_win, GW_OWNER);
    if (owner)
        GetWindowTextA(owner, buf, sizeof buf);
    if (strcmp(buf, argv[0]) != 0)
        fail("the window's owner is %Q, expected %Q", buf, argv[0]);
    say("%Q", buf);
}

static void cmd_settext(int argc, char **argv)
{
    send_msg(control(argv[0]), WM_SETTEXT, 0, (LPARAM)argv[1]);
    say("%s %Q", argv[0], argv[1]);
}

/* WM_CHAR per character, as typing would deliver them. */
static void cmd_type(int argc, char **argv)
{
    HWND c = control(argv[0]);
    const unsigned char *s;
    for (s = (const unsigned char *)argv[1]; *s; s++)
        send_msg(c, WM_CHAR, *s, 1);
    say("%s %Q", argv[0], argv[1]);
}

static void cmd_visible(int argc, char **argv)
{
    say("%s %d", argv[0], IsWindowVisible(control(argv[0])) ? 1 : 0);
}

static void cmd_enabled(int argc, char **argv)
{
    say("%s %d", argv[0], IsWindowEnabled(control(argv[0])) ? 1 : 0);
}

static void cmd_check(int argc, char **argv)
{
    say("%s %d", argv[0], (int)send_msg(control(argv[0]), BM_GETCHECK, 0, 0));
}

/* expect-visible / expect-enabled / expect-check <id> <0|1> */
static void expect_state(int argc, char **argv, int actual, const char *what)
{
    long want = arg_num(argv[1], "state (0 or 1)");
    if (actual != want)
        fail("control %s: %s is %d, expected %d", argv[0], what, actual, (int)want);
    say("%s %d", argv[0], actual);
}

static void cmd_expect_visible(int argc, char **argv)
{
    expect_state(argc, argv, IsWindowVisible(control(argv[0])) ? 1 : 0, "visible");
}

static void cmd_expect_enabled(int argc, char **argv)
{
    expect_state(argc, argv, IsWindowEnabled(control(argv[0])) ? 1 : 0, "enabled");
}

/* wait-enabled <id> <0|1> [ms]: for a state that the program sets after something the
 * driver cannot wait on by itself (a modal window it closed, a text set behind it). */
static void cmd_wait_enabled(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 2, g_timeout), start = GetTickCount();
    long want = arg_num(argv[1], "state (0 or 1)");
    HWND c = control(argv[0]);
    while ((IsWindowEnabled(c) ? 1 : 0) != want) {
        if (GetTickCount() - start >= ms)
            fail("control %s: enabled is still %d after %u ms, expected %d", argv[0], (int)!want,
                 ms, (int)want);
        Sleep(POLL_MS);
    }
    say("%s %d after %u ms", argv[0], (int)want, (unsigned)(GetTickCount() - start));
}

static void cmd_expect_check(int argc, char **argv)
{
    expect_state(argc, argv, send_msg(control(argv[0]), BM_GETCHECK, 0, 0) == BST_CHECKED, "checked");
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

static void cmd_click(int argc, char **argv)
{
    char buf[256];
    HWND c = pressable(argv[0]);
    text_of(c, buf, sizeof buf);
    send_msg(c, BM_CLICK, 0, 0);
    say("%s %Q", argv[0], buf);
}

static void cmd_pclick(int argc, char **argv)
{
    char buf[256];
    HWND c = pressable(argv[0]);
    text_of(c, buf, sizeof buf);
    PostMessageA(c, BM_CLICK, 0, 0);
    say("%s %Q (posted)", argv[0], buf);
}

/* WM_COMMAND as a button's BN_CLICKED would send it, whatever the control's state. */
static void cmd_cmd(int argc, char **argv)
{
    long id = arg_num(argv[0], "command id");
    need_window();
    send_msg(g_win, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(g_win, (int)id));
    say("%d", (int)id);
}

static void cmd_pcmd(int argc, char **argv)
{
    long id = arg_num(argv[0], "command id");
    need_window();
    PostMessageA(g_win, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(g_win, (int)id));
    say("%d (posted)", (int)id);
}

/* The close box: the system command that it and Alt+F4 produce. */
static void cmd_close(int argc, char **argv)
{
    need_window();
    PostMessageA(g_win, WM_SYSCOMMAND, SC_CLOSE, 0);
    say("SC_CLOSE posted to %p", g_win);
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
    say("%s%s (vk 0x%x) posted to control %d", alt ? "alt+" : "", name, vk, GetDlgCtrlID(target));
}

static void cmd_focus(int argc, char **argv)
{
    HWND f;
    char cls[256], buf[TEXT_MAX];
    need_window();
    f = focus_of(g_win);
    if (!f || f == g_win) {
        say("none");
        return;
    }
    say("%d class=%Q text=%Q", GetDlgCtrlID(f), class_of(f, cls, sizeof cls), text_of(f, buf, sizeof buf));
}

static void cmd_expect_focus(int argc, char **argv)
{
    HWND f;
    int id = -1;
    need_window();
    f = focus_of(g_win);
    if (f && f != g_win)
        id = GetDlgCtrlID(f);
    if (strcmp(argv[0], "none") == 0) {
        if (id != -1)
            fail("control %d has the focus, expected none", id);
        say("none");
        return;
    }
    if (id != arg_num(argv[0], "control id or none"))
        fail("%s has the focus, expected control %s", id == -1 ? "no control" : "another control", argv[0]);
    say("%d", id);
}

/* Moves the focus the way the dialog manager does for Tab. */
static void cmd_setfocus(int argc, char **argv)
{
    HWND c = control(argv[0]);
    send_msg(g_win, WM_NEXTDLGCTL, (WPARAM)c, TRUE);
    say("%s", argv[0]);
}

static void cmd_list(int argc, char **argv)
{
    HWND c;
    int n = 0;
    char cls[256], buf[TEXT_MAX];
    need_window();
    for (c = GetWindow(g_win, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        n++;
    GetWindowTextA(g_win, buf, sizeof buf);
    say("%d children of %p %Q in z-order", n, g_win, buf);
    for (c = GetWindow(g_win, GW_CHILD), n = 0; c; c = GetWindow(c, GW_HWNDNEXT), n++) {
        RECT r;
        GetWindowRect(c, &r);
        MapWindowPoints(0, g_win, (POINT *)&r, 2);
        printf("  [%d] id=%d class=", n, GetDlgCtrlID(c));
        put_quoted(class_of(c, cls, sizeof cls));
        fputs(" text=", stdout);
        put_quoted(text_of(c, buf, sizeof buf));
        printf(" visible=%d enabled=%d style=0x%08lx rect=%ldx%ld+%ld+%ld\n",
               IsWindowVisible(c) ? 1 : 0, IsWindowEnabled(c) ? 1 : 0,
               (unsigned long)GetWindowLongA(c, GWL_STYLE),
               r.right - r.left, r.bottom - r.top, r.left, r.top);
    }
}

static void cmd_msgbox(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 0, g_timeout);
    struct msgbox_view v;
    HWND w = poll_top(0, 0, is_msgbox, ms);
    if (!w)
        fail_not_found("message box", ms);
    set_current(w);
    read_msgbox(w, &v, 2000);
    say_msgbox(&v);
}

/* expect-msgbox <caption> <text> <buttons> <icon> [ms] */
static void cmd_expect_msgbox(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 4, g_timeout);
    struct msgbox_view v;
    HWND w = poll_top(0, 0, is_msgbox, ms);
    if (!w)
        fail_not_found("message box", ms);
    set_current(w);
    read_msgbox(w, &v, 2000);
    if (strcmp(v.caption, argv[0]) != 0)
        fail("message box caption %Q, expected %Q", v.caption, argv[0]);
    if (strcmp(v.text, argv[1]) != 0)
        fail("message box text %Q, expected %Q", v.text, argv[1]);
    if (strcmp(v.buttons, argv[2]) != 0)
        fail("message box buttons %Q, expected %Q", v.buttons, argv[2]);
    if (strcmp(v.icon, argv[3]) != 0)
        fail("message box icon %s, expected %s", v.icon, argv[3]);
    say_msgbox(&v);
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
            fail("the message box is still open %u ms after pressing %Q", g_timeout, t);
        Sleep(POLL_MS);
    }
    say("%d %Q, box closed", id, t);
}

/* rect [id]: WxH+X+Y on the screen, for import -crop (virtual desktop = root window). */
static void cmd_rect(int argc, char **argv)
{
    RECT r;
    HWND w = argc > 0 ? control(argv[0]) : (need_window(), g_win);
    GetWindowRect(w, &r);
    say("%ldx%ld+%ld+%ld", r.right - r.left, r.bottom - r.top, r.left, r.top);
}

static void cmd_winrect(int argc, char **argv)
{
    RECT r, cr;
    need_window();
    GetWindowRect(g_win, &r);
    GetClientRect(g_win, &cr);
    say("x=%d y=%d w=%d h=%d client=%dx%d", (int)r.left, (int)r.top, (int)(r.right - r.left),
        (int)(r.bottom - r.top), (int)cr.right, (int)cr.bottom);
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
        fail("window %p has no child %ld of class %Q", g_win, n, argv[0]);
    GetWindowRect(c, &r);
    MapWindowPoints(0, g_win, (POINT *)&r, 2);
    say("%s %ld: x=%ld y=%ld w=%ld h=%ld visible=%d", argv[0], n, r.left, r.top,
        r.right - r.left, r.bottom - r.top, IsWindowVisible(c) ? 1 : 0);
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
        fail("no folder is selected after BFFM_SETSELECTIONA %Q", argv[0]);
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
    say("%Q selected item %Q", argv[0], item);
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
    say("pid=%u code=%u", (unsigned)pid, (unsigned)code);
}

static void cmd_sleep(int argc, char **argv)
{
    DWORD ms = arg_ms(argc, argv, 0, 0);
    Sleep(ms);
    say("%u", ms);
}

/* send / post <msg> <wparam> <lparam>: a raw message to the current window (numbers only). */
static void cmd_send(int argc, char **argv)
{
    UINT m = (UINT)arg_num(argv[0], "message");
    need_window();
    say("0x%x -> %d", m, (int)send_msg(g_win, m, (WPARAM)arg_num(argv[1], "wparam"), (LPARAM)arg_num(argv[2], "lparam")));
}

static void cmd_post(int argc, char **argv)
{
    UINT m = (UINT)arg_num(argv[0], "message");
    need_window();
    PostMessageA(g_win, m, (WPARAM)arg_num(argv[1], "wparam"), (LPARAM)arg_num(argv[2], "lparam"));
    say("0x%x posted", m);
}

static const struct command {
    const char *name;
    int min, max;
    void (*run)(int, char **);
    const char *usage;
} commands[] = {
    { "wait", 2, 3, cmd_wait, "<class|*> <caption|*> [ms]  visible top-level window; makes it current" },
    { "waitgone", 0, 1, cmd_waitgone, "[ms]  the current window is destroyed or hidden" },
    { "top", 0, 0, cmd_top, "  list visible top-level windows of other processes" },
    { "msgbox", 0, 1, cmd_msgbox, "[ms]  wait for a message box; print caption, text, buttons, icon" },
    { "expect-msgbox", 4, 5, cmd_expect_msgbox, "<caption> <text> <buttons> <icon> [ms]  as msgbox, and compare" },
    { "answer", 1, 1, cmd_answer, "<id|button text>  press a button of the message box, wait until it closes" },
    { "text", 1, 1, cmd_text, "<id>  text of a control (WM_GETTEXT)" },
    { "expect-text", 2, 2, cmd_expect_text, "<id> <text>  fail unless the control has exactly this text" },
    { "wait-text", 2, 3, cmd_wait_text, "<id> <text> [ms]  until the control has this text" },
    { "expect-caption", 1, 1, cmd_expect_caption, "<text>  caption of the current window" },
    { "expect-owner", 1, 1, cmd_expect_owner, "<caption|none>  the window that owns the current one" },
    { "settext", 2, 2, cmd_settext, "<id> <text>  WM_SETTEXT" },
    { "type", 2, 2, cmd_type, "<id> <text>  WM_CHAR for each character" },
    { "visible", 1, 1, cmd_visible, "<id>  1 or 0" },
    { "enabled", 1, 1, cmd_enabled, "<id>  1 or 0" },
    { "check", 1, 1, cmd_check, "<id>  BM_GETCHECK" },
    { "expect-visible", 2, 2, cmd_expect_visible, "<id> <0|1>" },
    { "expect-enabled", 2, 2, cmd_expect_enabled, "<id> <0|1>" },
    { "expect-check", 2, 2, cmd_expect_check, "<id> <0|1>" },
    { "wait-enabled", 2, 3, cmd_wait_enabled, "<id> <0|1> [ms]  until the control is enabled or disabled" },
    { "click", 1, 1, cmd_click, "<id>  BM_CLICK, sent: returns when the handler has run" },
    { "pclick", 1, 1, cmd_pclick, "<id>  BM_CLICK, posted: for buttons that open a modal window" },
    { "cmd", 1, 1, cmd_cmd, "<id>  WM_COMMAND BN_CLICKED, sent" },
    { "pcmd", 1, 1, cmd_pcmd, "<id>  WM_COMMAND BN_CLICKED, posted" },
    { "close", 0, 0, cmd_close, "  the close box (WM_SYSCOMMAND SC_CLOSE, posted)" },
    { "key", 1, 1, cmd_key, "<key|alt+key>  key press posted to the focused control" },
    { "focus", 0, 0, cmd_focus, "  id of the control that has the focus, or none" },
    { "expect-focus", 1, 1, cmd_expect_focus, "<id|none>" },
    { "setfocus", 1, 1, cmd_setfocus, "<id>  WM_NEXTDLGCTL" },
    { "list", 0, 0, cmd_list, "  every child: id, class, text, visible, enabled, style, rect" },
    { "rect", 0, 1, cmd_rect, "[id]  WxH+X+Y on the screen, for import -crop" },
    { "winrect", 0, 0, cmd_winrect, "  position and size of the window and its client area" },
    { "child-rect", 1, 2, cmd_child_rect, "<class> [n]  client position and size of a child" },
    { "bffsel", 1, 1, cmd_bffsel, "<path>  select a folder in the folder browser" },
    { "exitcode-wait", 0, 2, cmd_exitcode_wait, "[pid|.] [ms]  wait for a process, print its exit code" },
    { "sleep", 1, 1, cmd_sleep, "<ms>" },
    { "send", 3, 3, cmd_send, "<msg> <wparam> <lparam>  raw message, sent" },
    { "post", 3, 3, cmd_post, "<msg> <wparam> <lparam>  raw message, posted" },
};

static void usage(void)
{
    int i;
    printf("usage: driver.exe <command> [args] [; <command> [args]]...\n");
    for (i = 0; i < (int)(sizeof commands / sizeof commands[0]); i++)
        printf("  %s %s\n", commands[i].name, commands[i].usage);
}

int main(int argc, char **argv)
{
    int i = 1;
    const char *t = getenv("QV_DRIVER_TIMEOUT");

    /* Unbuffered, and \n rather than \r\n: the lines go to a Linux file while we run. */
    setvbuf(stdout, 0, _IONBF, 0);
    _setmode(_fileno(stdout), _O_BINARY);
    if (t && atoi(t) > 0)
        g_timeout = (DWORD)atoi(t);
    g_self = GetCurrentProcessId();
    if (argc < 2) {
        usage();
        return 2;
    }

    /* Check every step before running any: a typo must not leave the program half-driven. */
    for (i = 1; i < argc;) {
        int j = i, k, n;
        while (j < argc && strcmp(argv[j], ";") != 0)
            j++;
        n = j - i - 1;
        for (k = 0; k < (int)(sizeof commands / sizeof commands[0]); k++)
            if (i < j && strcmp(argv[i], commands[k].name) == 0)
                break;
        if (k == (int)(sizeof commands / sizeof commands[0])) {
            printf("FAIL: unknown command \"%s\"\n", i < j ? argv[i] : "");
            usage();
            return 2;
        }
        if (n < commands[k].min || n > commands[k].max) {
            if (commands[k].min == commands[k].max)
                printf("FAIL: %s takes %d argument(s), got %d: ", commands[k].name, commands[k].min, n);
            else
                printf("FAIL: %s takes %d to %d arguments, got %d: ", commands[k].name,
                       commands[k].min, commands[k].max, n);
            printf("%s %s\n", commands[k].name, commands[k].usage);
            return 2;
        }
        i = j + 1;
    }

    for (i = 1; i < argc;) {
        int j = i, k;
        while (j < argc && strcmp(argv[j], ";") != 0)
            j++;
        for (k = 0; strcmp(argv[i], commands[k].name) != 0; k++)
            ;
        g_step++;
        g_cmd = commands[k].name;
        argv[j < argc ? j : argc] = 0;
        commands[k].run(j - i - 1, argv + i + 1);
        i = j + 1;
    }
    return 0;
}
