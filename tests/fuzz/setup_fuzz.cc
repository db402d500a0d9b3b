// setup on a package of any bytes, from its entry on: the package read from its own file,
// the CRC-32 (the damaged-package question is answered Yes, so that every input goes on),
// the decoder, the header and requirements, the splash with its drawing, the banner, the
// script check; and where setup shows the wizard, the wizard dialog itself, driven as a
// user clicks it: Next through every page and Back once from each, the licence box typed
// into, the folder browser, the path box's check, the banner painted whenever a title
// changes, a first Install into a folder that cannot be made, and the installation the
// second one runs, through every record kind and every log write, then the finish text
// and the restart.
//
// Beyond the sanitizers: each drawing reads only its bitmap's block; the file system
// work stays linear in the image; the wizard reaches its end, installs nothing into a
// folder it cannot make, and closes with the restart the script asks for; the log that setup writes into Uninstall.exe is accepted by the
// uninstaller's reader and comes out of setup's writer again byte for byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/package.h"
#include "setup/runtime.h"
#include "setup/shared.h"
#include "setup/startup/startup.h"
#include "setup/wizard/pages.h"
#include "tests/fuzz/bitmap_check.h"
#include "tests/fuzz/log_check.h"
#include "tests/fuzz/stand_in/world.h"

// The dialog's own file, taken in whole so that its variables can start from zero in
// every run, as they do in a fresh process.
#include "setup/wizard/wizard.cpp"

extern "C" void __stdcall entry();

namespace {

// What a user types into the path box when the folder in it does not pass the check.
const char k_typed_dir[] = "C:\\Fuzz Test";
// A folder that passes the path check but cannot be made, for a file of its name is there:
// the first Install goes there, fails, and brings the Destination page back.
const char k_unusable_dir[] = "C:\\Fuzz File";

bool s_shown;      // the wizard ran in this run
bool s_installed;  // its Install step installed

HWND control(int id) { return GetDlgItem(0, id); }

void command(HWND dialog, DLGPROC proc, int id, unsigned code = 0)
{
    proc(dialog, WM_COMMAND, (WPARAM)(id | code << 16), (LPARAM)control(id));
    standin::World &w = standin::world();
    if (w.repaint_asked) {
        w.repaint_asked = false;
        proc(dialog, WM_PAINT, 0, 0);
    }
}

// A user who goes through every page and back once, installs first into a folder that
// cannot be made, then into the package's (or one typed in), and gives up (Cancel, then
// Yes) when that could not be entered either.
void click_through(HWND dialog, DLGPROC proc)
{
    s_shown = true;
    standin::World &w = standin::world();
    HWND path = control(ID_PATH);
    proc(dialog, WM_INITDIALOG, 0, 0);
    proc(dialog, WM_PAINT, 0, 0);
    proc(dialog, WM_CTLCOLORSTATIC, 0, (LPARAM)control(ID_TITLE));
    unsigned backed = 0;  // the pages Back was clicked on, as bits of their states
    std::string chosen;   // the folder to install into, once the path box has been seen
    bool tried = false;   // the last click was Install
    unsigned installs = 0;
    for (unsigned clicks = 0; pages_state() != STATE_FINISHED && !w.dialog_ended; clicks++) {
        WizardState state = pages_state();
        if (clicks > 24)
            fuzz::fail("wizard: the pages do not reach their end");
        if (state == STATE_LICENCE)
            command(dialog, proc, ID_LICENCE, EN_CHANGE);
        if (state == STATE_DESTINATION) {
            if (tried && installs == 2)
                break;  // the Install step came back here again: nothing was installed
            if (chosen.empty()) {
                // The browser's choice, then the folder that was there typed in again.
                std::string was = w.texts[path];
                command(dialog, proc, ID_BROWSE);
                SetWindowTextA(path, was.c_str());
                if (w.disabled[control(ID_NEXT)])
                    SetWindowTextA(path, k_typed_dir);
                if (w.disabled[control(ID_NEXT)]) {
                    // Right only when the package holds a path so long that no folder
                    // this short leaves room for it: then Next stays disabled.
                    if (sizeof k_typed_dir - 1 <= g_install_dir_limit)
                        fuzz::fail("wizard: the path check refuses a plain folder on drive C:");
                    break;
                }
                chosen = w.texts[path];
            }
            if (backed & (1u << state))
                SetWindowTextA(path, installs ? chosen.c_str() : k_unusable_dir);
            if (w.disabled[control(ID_NEXT)])
                fuzz::fail("wizard: the path check refuses a folder it passed before");
        }
        tried = false;
        unsigned logged = g_log.cursor;
        if (state != STATE_WELCOME && !(backed & (1u << state))) {
            backed |= 1u << state;
            command(dialog, proc, ID_BACK);
        } else {
            if (state == STATE_READY) {
                tried = true;
                installs++;
            }
            command(dialog, proc, ID_NEXT);
        }
        if (tried && installs == 1 && (pages_state() != STATE_DESTINATION || g_log.cursor != logged))
            fuzz::fail("wizard: an installation into a folder that cannot be made went on or logged");
    }
    s_installed = pages_state() == STATE_FINISHED;
    if (!w.dialog_ended)
        command(dialog, proc, ID_CANCEL);
    if (!w.dialog_ended)
        fuzz::fail("wizard: Cancel does not close the dialog");
}

}  // namespace

// The module as the loader maps it: setup reads its own PE headers for the certificate
// table's offset (none here).
struct FakeImage {
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
};
extern "C" FakeImage fake_image_base __asm__("__ImageBase");
FakeImage fake_image_base = {{0x5A4D, {}, (LONG)sizeof(IMAGE_DOS_HEADER)}, {0x4550, {}, {}}};

namespace {

// setup's variables as the loader leaves them, zero, before every run; the page machine
// sets its own up when it starts.
void reset_setup()
{
    g_instance = 0;
    std::memset(&g_log, 0, sizeof g_log);
    std::memset(&g_header, 0, sizeof g_header);
    std::memset(g_install_dir, 0, sizeof g_install_dir);
    std::memset(&g_version, 0, sizeof g_version);
    std::memset(g_text, 0, sizeof g_text);
    s_dialog = 0;
    std::memset(s_controls, 0, sizeof s_controls);
    s_banner_pen = 0;
    std::memset(&s_banner, 0, sizeof s_banner);
    s_banner_x = 0;
    std::memset(&s_outcome, 0, sizeof s_outcome);
    s_shown = false;
    s_installed = false;
}

void check_drawing(const void *info, const void *bits, std::uint32_t lines)
{
    const BitmapBlock *blocks[] = {&g_header.splash, &g_header.banner};
    for (const BitmapBlock *b : blocks)
        if (b->length && (const unsigned char *)info >= b->bmp && (const unsigned char *)info < b->bmp + b->length) {
            fuzz::check_drawing_inside(info, bits, lines, b->bmp, b->length);
            return;
        }
    fuzz::fail("drawing: the bitmap lies in neither bitmap block");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    standin::reset();
    reset_setup();
    standin::World &w = standin::world();
    w.module_path = "C:\\TEMP\\SETUP.EXE";
    w.own_file.assign(STUB_SIZE, 0);
    w.own_file.insert(w.own_file.end(), data, data + size);
    w.resource.assign(UNINSTALLER_SIZE, 'U');
    w.on_draw = check_drawing;
    w.files["C:\\FUZZ FILE"] = "";
    w.run_dialog = click_through;
    // The path box is an edit control: a new text reports a change to the dialog.
    w.on_text_set = [](HWND window) {
        if (window == control(ID_PATH) && s_dialog)
            wizard_proc(s_dialog, WM_COMMAND, (WPARAM)(ID_PATH | EN_CHANGE << 16), (LPARAM)window);
    };
    standin::run_program(entry);
    if (std::getenv("QV_FUZZ_TRACE"))
        std::fprintf(stderr,
                     "setup: wizard %d on page %d, installed %d, restart %d, %u boxes, %zu files, %u links, "
                     "%u values, log %u bytes\n",
                     s_shown, s_shown ? (int)pages_state() : -1, s_installed, s_outcome.restart, w.message_boxes,
                     w.files.size(), w.links_saved, w.values_set, g_log.cursor);

    // One system call per backslash with the whole prefix each time would show as work
    // quadratic in a path's length; a path setup can create costs at most 64 bytes of work
    // per byte. The image is as large as the package's head says: setup allocates that
    // much and installs nothing from an image it could not allocate.
    std::uint64_t image_size = size >= PACKAGE_HEAD_SIZE ? package_read_u32(data + PACKAGE_UNPACKED_OFFSET) : 0;
    if (w.path_bytes > 1024 * (image_size + 1024))
        fuzz::fail("the file system calls took work out of proportion to the package");
    // The dialog's result asks start-up for the restart: exactly when the installation's
    // script does.
    if (s_shown && w.dialog_result != (INT_PTR)(s_installed && s_outcome.restart))
        fuzz::fail("wizard: the dialog's result is not the restart the script asks for");
    if (s_installed) {
        auto it = w.files.find(standin::full_key("Uninstall.exe"));
        // A log cut off at the buffer's end is damaged by design: the writer shrinks its
        // capacity at the first element that does not fit, which leaves no trace when that
        // element would have started at the very end.
        bool cut_off = g_log.capacity < LOG_BUFFER_SIZE || g_log.cursor == LOG_BUFFER_SIZE;
        if (it != w.files.end() && !cut_off) {
            const std::string &file = it->second;
            if (file.size() <= UNINSTALLER_SIZE)
                fuzz::fail("Uninstall.exe carries no log");
            std::size_t n = file.size() - UNINSTALLER_SIZE;
            if (n != g_log.cursor || std::memcmp(file.data() + UNINSTALLER_SIZE, g_log.buffer, n))
                fuzz::fail("Uninstall.exe does not carry the log buffer");
            if (fuzz::check_log_rewrites_alike((const std::uint8_t *)file.data() + UNINSTALLER_SIZE, n) != n)
                fuzz::fail("bytes follow the end of the log setup wrote");
        }
    }
    return 0;
}
