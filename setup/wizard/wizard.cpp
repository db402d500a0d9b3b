/* The wizard dialog: set-up, banner painting, commands and closing. The pages live in
 * pages.cpp, the destination folder in folder.cpp. */
#include "setup/shared.h"
#include "setup/wizard/wizard.h"

HWND g_wizard;
HWND g_path_box;
HWND g_controls[C_COUNT];
unsigned char g_wizard_state;

static HPEN s_banner_pen;

/* The banner area above the top line, in client pixels: 328 dialog units are 492 pixels
 * and the line sits at pixel 60 with "MS Sans Serif" 8 at 96 dpi. */
static const RECT k_banner = { 0, 0, 492, 60 };

/* The control ids of the slots after C_TITLE, which is fetched with its font. */
static const unsigned char k_control_ids[C_COUNT - 1] = { 3, 4, 5, 6, 15, 16, 17, 18, 19, 20, 21, 7, 8 };

/* A literal, not a named array, which gcc would pad to a 32-byte boundary. */
#define K_EXIT_QUESTION                                                                           \
    "Setup is not complete.\r\nYou may run the setup program at later time to complete the " \
    "operations.\r\nAre you sure want to quit the setup?"

void wizard_repaint()
{
    /* The page title and subtitle paint no background: the banner under them must be
     * painted again whenever they change. */
    InvalidateRect(g_wizard, &k_banner, FALSE);
}

static void set_up(HWND dialog)
{
    g_wizard = dialog;
    SetWindowTextA(dialog, g_header.window_title);
    HFONT font = CreateFontA(16, 7, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    g_controls[C_TITLE] = GetDlgItem(dialog, 2);
    SendMessageA(g_controls[C_TITLE], WM_SETFONT, (WPARAM)font, 0);
    for (unsigned i = 0; i < sizeof k_control_ids; i++)
        g_controls[i + 1] = GetDlgItem(dialog, k_control_ids[i]);
    g_path_box = g_controls[C_PATH];
    pages_init();
    s_banner_pen = CreatePen(PS_NULL, 1, 0xFFFFFF);
    wizard_next();
}

static void paint(HWND dialog)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    /* A null pen draws no outline, so the rectangle one pixel larger on each far side
     * fills exactly the banner area with the default white brush. */
    SelectObject(dc, s_banner_pen);
    Rectangle(dc, 0, 0, k_banner.right + 1, k_banner.bottom + 1);
    if (g_banner_present)
        SetDIBitsToDevice(dc, g_banner_x, 0, g_bitmap.width, g_bitmap.height, 0, 0, 0,
                          g_bitmap.height, g_bitmap.bits, (const BITMAPINFO *)g_bitmap.info,
                          DIB_RGB_COLORS);
    EndPaint(dialog, &ps);
}

static void close_request(HWND dialog)
{
    if (g_wizard_state != STATE_FINISHED) {
        if (MessageBoxA(dialog, K_EXIT_QUESTION, "Exit Setup", MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    } else {
        /* The installation left the script cursor on the finish text; the restart flag
         * is the byte after its NUL. */
        const char *finish = (const char *)g_script;
        if (finish[text_length(finish) + 1] == RESTART_FLAG_YES)
            g_restart_request = 1;
    }
    EndDialog(dialog, 0);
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
        if ((HWND)lparam == g_controls[C_TITLE] || (HWND)lparam == g_controls[C_SUBTITLE]) {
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
            wizard_next();
            break;
        case ID_BACK:
            wizard_back();
            break;
        case ID_BROWSE:
            folder_browse();
            break;
        case ID_LICENCE:
            if (HIWORD(wparam) == EN_CHANGE)
                licence_reset();
            break;
        case ID_PATH:
            if (HIWORD(wparam) == EN_CHANGE)
                path_check();
            break;
        }
        break;
    }
    return 0;
}

void wizard_run()
{
    DialogBoxParamA(g_instance, MAKEINTRESOURCEA(1), 0, wizard_proc, 0);
}
