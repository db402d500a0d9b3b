/* iconshow FILE...: the icon that Explorer shows for each program: the shell's
 * ExtractIconEx of its first icon, large and small (Wine's SHGetFileInfo answers with a
 * generic icon for every program). Prints one line a file and size:
 *   <file> <size> <pixel>,<pixel>,...
 * every pixel of the icon drawn on white, RRGGBB, top row first. With --window first it
 * also opens a window with the icons and names, for a screenshot, and waits until it is
 * closed. */
#include <stdio.h>
#include <windows.h>
#include <shellapi.h>

#define MAX_FILES 8

static const char *g_files[MAX_FILES];
static HICON g_icons[MAX_FILES][2];
static int g_count;

static void print_pixels(const char *file, HICON icon, int size)
{
    HDC screen = GetDC(0);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi;
    ZeroMemory(&bi, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size;
    bi.bmiHeader.biHeight = -size; /* top row first */
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, 0, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT r = {0, 0, size, size};
    FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    DrawIconEx(dc, 0, 0, icon, size, size, 0, 0, DI_NORMAL);
    GdiFlush();
    printf("%s %d ", file, size);
    const DWORD *p = (const DWORD *)bits;
    for (int i = 0; i < size * size; i++)
        printf("%s%06lX", i ? "," : "", (unsigned long)(p[i] & 0xFFFFFF));
    printf("\n");
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(0, screen);
}

static LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        SetBkMode(dc, TRANSPARENT);
        for (int i = 0; i < g_count; i++) {
            int x = 16 + 150 * i;
            DrawIconEx(dc, x + 51, 12, g_icons[i][0], 32, 32, 0, 0, DI_NORMAL);
            DrawIconEx(dc, x + 59, 52, g_icons[i][1], 16, 16, 0, 0, DI_NORMAL);
            RECT text = {x, 74, x + 134, 94};
            const char *name = strrchr(g_files[i], '\\');
            DrawTextA(dc, name ? name + 1 : g_files[i], -1, &text, DT_CENTER | DT_SINGLELINE);
        }
        EndPaint(w, &ps);
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

int main(int argc, char **argv)
{
    int first = 1, window = 0;
    if (argc > 1 && strcmp(argv[1], "--window") == 0) {
        window = 1;
        first = 2;
    }
    for (int i = first; i < argc && g_count < MAX_FILES; i++) {
        if (ExtractIconExA(argv[i], 0, &g_icons[g_count][0], &g_icons[g_count][1], 1) == 0 ||
            !g_icons[g_count][0] || !g_icons[g_count][1]) {
            printf("%s: the shell finds no icon in it\n", argv[i]);
            return 1;
        }
        for (int k = 0; k < 2; k++)
            print_pixels(argv[i], g_icons[g_count][k], k ? 16 : 32);
        g_files[g_count++] = argv[i];
    }
    fflush(stdout);
    if (!window)
        return 0;
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleA(0);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.hCursor = LoadCursorA(0, (LPCSTR)IDC_ARROW);
    wc.lpszClassName = "iconshow";
    RegisterClassA(&wc);
    RECT r = {0, 0, 16 + 150 * g_count, 100};
    AdjustWindowRect(&r, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, FALSE);
    CreateWindowA("iconshow", "Icons", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, r.right - r.left,
                  r.bottom - r.top, 0, 0, wc.hInstance, 0);
    MSG m;
    while (GetMessageA(&m, 0, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return 0;
}
