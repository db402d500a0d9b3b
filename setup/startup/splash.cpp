/* The splash screen: an invisible owner window that carries the timer, and the bitmap in
 * a borderless topmost window that it owns, centred on the screen. */
#include "setup/shared.h"
#include "setup/startup/startup.h"

const char k_window_class[] = "QVsetup";

static HWND s_owner;
// Filled by splash_show before it creates any window, because splash_proc paints from it.
static BitmapView s_bitmap;

static LRESULT CALLBACK splash_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_TIMER) {
        // A timer repeats until it is killed, and one tick is enough to close the splash.
        KillTimer(s_owner, 1);
        /* also destroys the splash window, which it owns */
        DestroyWindow(s_owner);
        Sleep(150);
        // Ends the message loop in splash_show, which takes the quit message off the queue, so
        // that function can return to its caller.
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        SetDIBitsToDevice(dc, 0, 0, s_bitmap.width, s_bitmap.height, 0, 0, 0, s_bitmap.height,
                          s_bitmap.bits, (const BITMAPINFO *)s_bitmap.info, DIB_RGB_COLORS);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

bool splash_show(const BitmapBlock *splash)
{
    if (!bitmap_read(splash->bmp, splash->length, &s_bitmap))
        return false;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = splash_proc;
    wc.hInstance = g_instance;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = k_window_class;
    RegisterClassExA(&wc);

    s_owner = CreateWindowExA(0, k_window_class, 0, WS_POPUP, 0, 0, 0, 0, 0, 0, g_instance, 0);
    int width = (int)s_bitmap.width, height = (int)s_bitmap.height;
    // Centred, then raised 10 pixels: a 400 by 300 bitmap on a 1024 by 768 screen goes to 312,
    // 224.
    CreateWindowExA(WS_EX_TOPMOST, k_window_class, 0, WS_POPUP | WS_VISIBLE,
                    GetSystemMetrics(SM_CXSCREEN) / 2 - (int)(s_bitmap.width / 2),
                    GetSystemMetrics(SM_CYSCREEN) / 2 - (int)(s_bitmap.height / 2) - 10, width,
                    height, s_owner, 0, g_instance, 0);
    // One second is added to the setting: 0 gives 1000 ms, 2 gives 3000 ms. The tick goes to the
    // owner, whose class shares splash_proc.
    SetTimer(s_owner, 1, (splash->setting + 1u) * 1000u, 0);

    MSG msg;
    // The loop stops at 0, the quit message, and also at -1, an error.
    while (GetMessageA(&msg, 0, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}
