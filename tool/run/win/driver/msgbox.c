/* Message boxes: telling them from the other dialogs, and reading what they show. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "driver.h"

/* A message box is a dialog whose children are only its text (static id 0xFFFF), an icon
 * and at least one push button with a standard id IDOK..IDCONTINUE. That tells it apart from
 * the wizard and from the folder browser, whatever its caption.
 * The children are read while the program runs on: a wizard that is closing loses its
 * children one by one, and a walk that starts on its first static lines can find the list
 * cut short. Closing hides a dialog before its children go, so a window that is no longer
 * visible after the walk is not taken for a message box. */
int is_msgbox(HWND w)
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
const char *msgbox_icon(HWND box)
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

/* A button's text as the user reads it: the & of a mnemonic dropped, && shown as &. */
const char *button_label(HWND button, char *buf, int size)
{
    char *s, *d;
    text_of(button, buf, size);
    for (s = d = buf; *s; s++) {
        if (*s == '&' && s[1] == '&')
            s++;
        else if (*s == '&')
            continue;
        *d++ = *s;
    }
    *d = 0;
    return buf;
}

/* Button texts in z-order, joined by commas. */
void msgbox_buttons(HWND box, char *buf, int size)
{
    HWND c;
    char cls[64], t[256];
    buf[0] = 0;
    for (c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        class_of(c, cls, sizeof cls);
        if (lstrcmpiA(cls, "Button") != 0 || !IsWindowVisible(c))
            continue;
        if (buf[0])
            strncat(buf, ",", size - strlen(buf) - 1);
        strncat(buf, button_label(c, t, sizeof t), size - strlen(buf) - 1);
    }
}

/* The message: the text of the static with id 0xFFFF. */
void msgbox_text(HWND box, char *buf, int size)
{
    HWND c;
    char cls[64];
    buf[0] = 0;
    for (c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (lstrcmpiA(class_of(c, cls, sizeof cls), "Static") == 0 && GetDlgCtrlID(c) == 0xFFFF)
            text_of(c, buf, size);
}

/* The button that Enter presses in a dialog, found as the dialog manager finds it: the
 * focused control when it is the default push button (which is how a message box marks its
 * MB_DEFBUTTONn), else the dialog's default id (DM_GETDEFID). "none" when that is no
 * visible, enabled button: Enter then does what no button shows. Wine leaves the default id
 * of every message box at IDOK, so a box whose MB_DEFBUTTONn names no button of it
 * (MB_DEFBUTTON3 with two) answers Enter with IDOK, a button it does not have. */
const char *dialog_default(HWND dlg, char *buf, int size)
{
    HWND f = focus_of(dlg), def = 0;
    char cls[64];
    LRESULT id;
    if (f && IsChild(dlg, f) && (send_msg(f, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
        def = f;
    else if (HIWORD(id = send_msg(dlg, DM_GETDEFID, 0, 0)) == DC_HASDEFID)
        def = GetDlgItem(dlg, LOWORD(id));
    if (!def || lstrcmpiA(class_of(def, cls, sizeof cls), "Button") != 0 || !IsWindowVisible(def) ||
        !IsWindowEnabled(def)) {
        snprintf(buf, size, "none");
        return buf;
    }
    return button_label(def, buf, size);
}
