#include "setup/wizard/folder.h"

#include <shlobj.h>

#include "setup/shared.h"
#include "setup/wizard/path_check.h"

static const char k_browse_title[] = "Select Destination Directory";

/* Where the browser's children go, in pixels of its client area. Each placed child
 * moves to the bottom of the z-order, and each search starts at the top, so the two
 * "Button" rows find two different buttons. A child the browser lacks (Wine's classic
 * browser has no Edit) is simply not placed. */
struct BrowserChild {
    const char *class_name;
    const char *text;
    short x, y, width, height;
};
static const BrowserChild k_browser_children[] = {
    { "SysTreeView32", 0, 13, 50, 293, 157 },
    { 0, k_browse_title, 14, 17, 310, 20 },
    { "Edit", 0, 62, 219, 244, 22 },
    { "Static", 0, 14, 222, 40, 22 }, /* becomes the edit box's label */
    { "Button", 0, 145, 253, 75, 24 },
    { "Button", 0, 231, 253, 75, 24 },
};
#define LABEL_CHILD 3

/* `wizard` is the browser's data: the dialog it is placed over. */
static int CALLBACK browse_callback(HWND browser, UINT message, LPARAM, LPARAM wizard)
{
    if (message != BFFM_INITIALIZED)
        return 0;
    POINT at = { 85, 9 };
    ClientToScreen((HWND)wizard, &at);
    SetWindowPos(browser, HWND_BOTTOM, at.x, at.y, 324, 318, 0);
    for (unsigned i = 0; i < sizeof k_browser_children / sizeof k_browser_children[0]; i++) {
        const BrowserChild *c = &k_browser_children[i];
        HWND child = FindWindowExA(browser, 0, c->class_name, c->text);
        if (!child)
            continue;
        SetWindowPos(child, HWND_BOTTOM, c->x, c->y, c->width, c->height, 0);
        if (i == LABEL_CHILD)
            SetWindowTextA(child, "Folder:");
    }
    return 0;
}

void folder_browse(HWND wizard, HWND path_box)
{
    BROWSEINFOA info = { wizard, 0, 0, k_browse_title, BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_EDITBOX,
                         browse_callback, (LPARAM)wizard, 0 };
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    /* The chosen folder replaces the whole text; the change runs the path check. */
    if (item && SHGetPathFromIDListA(item, g_text))
        SetWindowTextA(path_box, g_text);
}

bool folder_check(HWND path_box)
{
    unsigned n = GetWindowTextA(path_box, g_install_dir, PATH_BUFFER);
    bool pass = false;
    /* A longer folder would lose files, shortcuts, values or the uninstall command to
     * paths that do not fit, and so the product could not be removed. */
    if (n >= 3 && n <= g_install_dir_limit) {
        char root[4] = { g_install_dir[0], g_install_dir[1], g_install_dir[2], 0 };
        pass = GetDriveTypeA(root) >= DRIVE_REMOVABLE && path_chars_pass(g_install_dir);
    }
    return pass;
}
