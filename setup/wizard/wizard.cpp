/* The wizard dialog: set-up, banner painting, commands and closing, and the operations
 * through which the page machine (pages.cpp) changes the controls. The destination
 * folder lives in folder.cpp. */
#include "setup/wizard/wizard.h"

#include "setup/install/install.h"
#include "setup/resources/dialog.h"
#include "setup/shared.h"
#include "setup/wizard/folder.h"
#include "setup/wizard/pages.h"

static HWND s_dialog; /* while it exists */
static HWND s_controls[C_COUNT]; /* fetched once at set-up */
static HPEN s_banner_pen;
/* The banner: its bits are 0 while there is none. */
static BitmapView s_banner;
static int s_banner_x;
static InstallOutcome s_outcome;

/* The banner area above the top line, in client pixels: 328 dialog units are 492 pixels
 * and the line sits at pixel 60 with "MS Sans Serif" 8 at 96 dpi. */
static const RECT k_banner = { 0, 0, 492, 60 };

/* The control id of each slot. Setup's read-only data lies in its code section, and the
 * test that refuses instructions newer than the 386 reads it as code too: an id of 15
 * followed by one of 16 to 21 would read as an SSE instruction. */
static const unsigned char k_control_ids[C_COUNT] = {
    ID_TITLE, ID_SUBTITLE, ID_BODY, ID_HINT, ID_PAGE_DOWN, ID_NEXT, ID_BACK,
    ID_FOLDER_GROUP, ID_BROWSE, ID_LICENCE, ID_PATH, ID_ACCEPT, ID_CANCEL, ID_FOLDER_TEXT,
};

static const char k_exit_question[] =
    "Setup is not complete.\r\nYou may run the setup program at later time to complete the "
    "operations.\r\nAre you sure want to quit the setup?";

bool wizard_banner(const BitmapBlock *banner)
{
    if (!bitmap_read(banner->bmp, banner->length, &s_banner))
        return false;
    s_banner_x = banner_x_offset(banner->setting, s_banner.width);
    return true;
}

/* ---- the page machine's operations ----
 * The machine is only ever handed k_page_ops: the link-time optimiser turns its calls
 * through the table into direct calls. */

static const char *page_text(unsigned n)
{
    switch (n) {
    case T_WELCOME_TEXT:
        return g_header.welcome_text;
    case T_LICENCE_TEXT:
        return g_header.licence_text;
    case T_FINISH_TEXT:
        return s_outcome.finish_text;
    case T_INSTALL_DIR:
        return g_install_dir;
    }
    /* A product name too long for the buffer cuts the text; it never overruns it. */
    text_format(g_text, sizeof g_text, wizard_text(n), g_header.product_name);
    return g_text;
}

static PAGE_OP_CALL void set_text(unsigned slot, unsigned text)
{
    SetWindowTextA(s_controls[slot], page_text(text));
}

static PAGE_OP_CALL void change(unsigned slot, unsigned how)
{
    HWND control = s_controls[slot];
    if (how == CONTROL_FOCUS)
        SetFocus(control);
    else if (how == CONTROL_ENABLE)
        EnableWindow(control, TRUE);
    else
        ShowWindow(control, how == CONTROL_SHOW ? SW_SHOW : SW_HIDE);
}

static bool install()
{
    return install_run(s_dialog, s_controls[C_PATH], &s_outcome);
}

static const PageOps k_page_ops = { set_text, change, install };

/* ---- the dialog ---- */

static void repaint(unsigned what)
{
    if (what & REPAINT_BANNER)
        InvalidateRect(s_dialog, &k_banner, FALSE);
}

static void set_up(HWND dialog)
{
    s_dialog = dialog;
    SetWindowTextA(dialog, g_header.window_title);
    for (unsigned i = 0; i < C_COUNT; i++)
        s_controls[i] = GetDlgItem(dialog, k_control_ids[i]);
    HFONT font = CreateFontA(16, 7, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    SendMessageA(s_controls[C_TITLE], WM_SETFONT, (WPARAM)font, 0);
    s_banner_pen = CreatePen(PS_NULL, 1, 0xFFFFFF);
    repaint(pages_start(&k_page_ops, g_header.licence_text[0] != 0));
}

static void paint(HWND dialog)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    /* A null pen draws no outline, so the rectangle one pixel larger on each far side
     * fills exactly the banner area with the default white brush. */
    SelectObject(dc, s_banner_pen);
    Rectangle(dc, 0, 0, k_banner.right + 1, k_banner.bottom + 1);
    if (s_banner.bits)
        SetDIBitsToDevice(dc, s_banner_x, 0, s_banner.width, s_banner.height, 0, 0, 0,
                          s_banner.height, s_banner.bits, (const BITMAPINFO *)s_banner.info,
                          DIB_RGB_COLORS);
    EndPaint(dialog, &ps);
}

/* The dialog's result: 1 when the wizard closes on the Finished page of a package that
 * asks for a restart. */
static void close_request(HWND dialog)
{
    if (pages_state() != STATE_FINISHED &&
        MessageBoxA(dialog, k_exit_question, "Exit Setup", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    EndDialog(dialog, pages_state() == STATE_FINISHED && s_outcome.restart);
}

static INT_PTR CALLBACK wizard_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        set_up(dialog);
        break;
    case WM_PAINT:
        paint(dialog);
        break;
    case WM_CTLCOLORSTATIC:
        if ((HWND)lparam == s_controls[C_TITLE] || (HWND)lparam == s_controls[C_SUBTITLE]) {
            SetBkMode((HDC)wparam, TRANSPARENT);
            return (INT_PTR)GetStockObject(NULL_BRUSH);
        }
        break;
    case WM_CLOSE:
        close_request(dialog);
        break;
    case WM_COMMAND:
        /* Enter and Escape arrive as commands 1 and 2, which belong to statics: they do
         * nothing here. */
        switch (LOWORD(wparam)) {
        case ID_CANCEL:
            close_request(dialog);
            break;
        case ID_NEXT:
        case ID_BACK:
            repaint(LOWORD(wparam) == ID_NEXT ? pages_next(&k_page_ops) : pages_back(&k_page_ops));
            break;
        case ID_BROWSE:
            folder_browse(dialog, s_controls[C_PATH]);
            break;
        case ID_LICENCE:
            /* Puts the licence text back, whatever was typed into the licence box. A
             * multi-line edit reports no change for text set by the program, so this
             * does not run itself again. */
            if (HIWORD(wparam) == EN_CHANGE)
                SetWindowTextA(s_controls[C_LICENCE], g_header.licence_text);
            break;
        case ID_PATH:
            if (HIWORD(wparam) == EN_CHANGE)
                EnableWindow(s_controls[C_NEXT], folder_check(s_controls[C_PATH]));
            break;
        }
        break;
    }
    return 0;
}

bool wizard_run()
{
    return DialogBoxParamA(g_instance, MAKEINTRESOURCEA(IDD_WIZARD), 0, wizard_proc, 0) == 1;
}
