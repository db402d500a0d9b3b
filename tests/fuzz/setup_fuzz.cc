// setup on a package of any bytes, from its entry on: the package read from its own file,
// the CRC-32 (the damaged-package question is answered Yes, so that every input goes on),
// the decoder, the header and requirements, the splash with its drawing, the banner, the
// script check; and where setup shows the wizard, the wizard's page machine walked through
// every page (Back included) with the texts each page sets, the banner's drawing, and the
// installation its Install step runs, through every record kind and every log write, then
// the finish text and the restart flag.
//
// Beyond the sanitizers: each drawing reads only its bitmap's block; the file system
// work stays linear in the image; the log that setup writes into Uninstall.exe is
// accepted by the uninstaller's reader and comes out of setup's writer again byte for byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/package.h"
#include "setup/install/install.h"
#include "setup/runtime.h"
#include "setup/shared.h"
#include "setup/startup/startup.h"
#include "setup/wizard/pages.h"
#include "setup/wizard/path_check.h"
#include "setup/wizard/wizard.h"
#include "tests/fuzz/bitmap_check.h"
#include "tests/fuzz/log_check.h"
#include "tests/fuzz/stand_in/world.h"

extern "C" void __stdcall entry();

// The wizard dialog's place: this file. It keeps what the dialog keeps, and drives the
// real page machine with operations that do to the texts what the dialog's controls do.
namespace {

const HWND k_dialog = (HWND)(uintptr_t)11;
const HWND k_path_box = (HWND)(uintptr_t)21;
// What a user types into the path box when the start-up default does not pass the check.
const char k_typed_dir[] = "C:\\Fuzz Test";

BitmapView s_banner;
int s_banner_x;
InstallOutcome s_outcome;
unsigned s_installs;  // Install steps taken in this run
bool s_installed;     // one of them installed
bool s_shown;         // the wizard ran in this run

void touch_text(const char *s)
{
    volatile std::size_t n = std::strlen(s);
    (void)n;
}

// The text number's text as the dialog sets it: the package's texts as they are, the
// page texts formatted with the product name into the shared buffer.
const char *page_text(unsigned n)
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
    if (n >= T_COUNT)
        fuzz::fail("wizard: a text number that names no text");
    text_format(g_text, sizeof g_text, wizard_text(n), g_header.product_name);
    return g_text;
}

void set_text(unsigned slot, unsigned text)
{
    if (slot >= C_COUNT)
        fuzz::fail("wizard: a control slot that names no control");
    const char *s = page_text(text);
    touch_text(s);
    if (slot != C_PATH)
        return;
    // The path box: setting it runs the folder check, which keeps the install directory
    // equal to the box and lets only a path through that passes the character rules.
    standin::World &w = standin::world();
    w.path_box = s;
    if (!path_chars_pass(w.path_box.c_str()))
        w.path_box = k_typed_dir;
    text_copy(g_install_dir, w.path_box.c_str(), PATH_BUFFER);
}

void change(unsigned slot, unsigned how)
{
    if (slot >= C_COUNT)
        fuzz::fail("wizard: a control slot that names no control");
}

bool install()
{
    s_installs++;
    bool done = install_run(k_dialog, k_path_box, &s_outcome);
    if (done) {
        s_installed = true;
        touch_text(s_outcome.finish_text);
    }
    return done;
}

const PageOps k_page_ops = {set_text, change, install};

void paint(unsigned repaint)
{
    if ((repaint & REPAINT_BANNER) && s_banner.bits)
        SetDIBitsToDevice(0, s_banner_x, 0, s_banner.width, s_banner.height, 0, 0, 0, s_banner.height, s_banner.bits,
                          (const BITMAPINFO *)s_banner.info, DIB_RGB_COLORS);
}

}  // namespace

bool wizard_banner(const BitmapBlock *banner)
{
    if (!bitmap_read(banner->bmp, banner->length, &s_banner))
        return false;
    s_banner_x = banner_x_offset(banner->setting, s_banner.width);
    return true;
}

// Next through every page, and Back once from each page that has it, up to the Finished
// page; an Install step that installs nothing brings the Destination page back, where the
// user gives up (the dialog's Cancel, answered Yes).
bool wizard_run()
{
    s_shown = true;
    paint(pages_start(&k_page_ops, g_header.licence_text[0] != 0) | REPAINT_BANNER);
    unsigned backed = 0;  // the pages Back was pressed on, as bits of their states
    for (unsigned presses = 0; pages_state() != STATE_FINISHED; presses++) {
        WizardState state = pages_state();
        if (presses > 16)
            fuzz::fail("wizard: the pages do not reach their end");
        if (state == STATE_DESTINATION && s_installs)
            return false;
        if (state != STATE_WELCOME && !(backed & (1u << state))) {
            backed |= 1u << state;
            paint(pages_back(&k_page_ops));
        } else {
            paint(pages_next(&k_page_ops));
        }
    }
    return s_outcome.restart;
}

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
    std::memset(&s_banner, 0, sizeof s_banner);
    s_banner_x = 0;
    std::memset(&s_outcome, 0, sizeof s_outcome);
    s_installs = 0;
    s_installed = false;
    s_shown = false;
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
    standin::run_program(entry);
    if (std::getenv("QV_FUZZ_TRACE"))
        std::fprintf(stderr,
                     "setup: wizard %d on page %d, %u installs, installed %d, restart %d, %u boxes, %zu files, %u links, "
                     "%u values, log %u bytes\n",
                     s_shown, s_shown ? (int)pages_state() : -1, s_installs, s_installed, s_outcome.restart, w.message_boxes,
                     w.files.size(), w.links_saved, w.values_set, g_log.cursor);

    // One system call per backslash with the whole prefix each time would show as work
    // quadratic in a path's length; a path setup can create costs at most 64 bytes of work
    // per byte. The image is as large as the package's head says: setup allocates that
    // much and installs nothing from an image it could not allocate.
    std::uint64_t image_size = size >= PACKAGE_HEAD_SIZE ? package_read_u32(data + PACKAGE_UNPACKED_OFFSET) : 0;
    if (w.path_bytes > 1024 * (image_size + 1024))
        fuzz::fail("the file system calls took work out of proportion to the package");
    if (s_installed) {
        auto it = w.files.find(standin::full_key("Uninstall.exe"));
        // A log cut off at the buffer's end is damaged by design (the writer says so).
        if (it != w.files.end() && g_log.capacity == LOG_BUFFER_SIZE) {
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
