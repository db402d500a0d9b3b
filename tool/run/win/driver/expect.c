/* expect <property> <id|.> <value> [ms]: the driver's one check of a window. It polls until
 * the property of the control (or, for ".", of the current window) has the value, or fails
 * when the time is up; ms 0 checks once. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "driver.h"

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

static void read_default(HWND t, char *buf, int size) { dialog_default(t, buf, size); }

static const struct property properties[] = {
    { "text", 1, 1, 0, read_text, "WM_GETTEXT of a control; for \".\" the window's caption" },
    { "visible", 1, 1, 1, read_visible, "0 or 1" },
    { "enabled", 1, 1, 1, read_enabled, "0 or 1" },
    { "check", 0, 1, 1, read_check, "0 or 1: BM_GETCHECK is BST_CHECKED" },
    { "focus", 1, 0, 1, read_focus, "\".\": id of the control that has the focus, or none" },
    { "owner", 1, 0, 0, read_owner, "\".\": caption of the owner window, or none" },
    { "buttons", 1, 0, 0, read_buttons, "\".\": the message box's buttons, e.g. Yes,No" },
    { "icon", 1, 0, 0, read_icon, "\".\": the message box's icon: error, warning, information, question, none" },
    { "default", 1, 0, 0, read_default, "\".\": the button that Enter presses, e.g. Yes, or none" },
};

static const struct property *find_property(const char *name)
{
    int i;
    for (i = 0; i < (int)(sizeof properties / sizeof properties[0]); i++)
        if (strcmp(properties[i].name, name) == 0)
            return &properties[i];
    return 0;
}

const char *check_expect(int argc, char **argv)
{
    const struct property *p = find_property(argv[0]);
    int window = strcmp(argv[1], ".") == 0;
    if (!p)
        return "unknown property (text, visible, enabled, check, focus, owner, buttons, icon, default)";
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

void cmd_expect(int argc, char **argv)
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


void print_properties(FILE *f)
{
    int i;
    for (i = 0; i < (int)(sizeof properties / sizeof properties[0]); i++)
        fprintf(f, "  %-8s %s\n", properties[i].name, properties[i].usage);
}
