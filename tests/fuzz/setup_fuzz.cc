// setup on a package of any bytes, from its entry on: the package read from its own file,
// the CRC-32 (the damaged-package question is answered Yes, so that every input goes on),
// the decoder, the header and requirements, the splash with its drawing, the banner, the
// script check; and where setup shows the wizard, what the wizard does with the package
// (the texts, the banner's drawing) and the installation its Install step runs, through
// every record kind and every log write, then the restart flag.
//
// Beyond the sanitizers: each drawing reads only its bitmap's block; the file system
// work stays linear in the image; the log that setup writes into Uninstall.exe is
// accepted by the uninstaller's reader and comes out of setup's writer again byte for byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "setup/shared.h"
#include "setup/wizard/path_check.h"
#include "tests/fuzz/bitmap_check.h"
#include "tests/fuzz/log_check.h"
#include "tests/fuzz/stand_in/world.h"

extern "C" void __stdcall entry();

// The wizard's globals and its run, which here does what the wizard does with the package.
HWND g_wizard;
HWND g_path_box;

namespace {

bool g_installed;

void touch_text(const char *s)
{
    volatile std::size_t n = std::strlen(s);
    (void)n;
}

}  // namespace

void wizard_run()
{
    g_wizard = (HWND)(uintptr_t)11;
    g_path_box = (HWND)(uintptr_t)21;
    touch_text(g_header.window_title);
    touch_text(g_header.welcome_text);
    touch_text(g_header.licence_text);
    if (g_banner_present)
        SetDIBitsToDevice(0, g_banner_x, 0, g_bitmap.width, g_bitmap.height, 0, 0, 0, g_bitmap.height, g_bitmap.bits,
                          (const BITMAPINFO *)g_bitmap.info, DIB_RGB_COLORS);
    // The Destination page lets only a path through that passes the character rules.
    standin::world().path_box = path_chars_pass(g_install_dir) ? g_install_dir : "C:\\Fuzz Test";
    if (!install_run())
        return;
    g_installed = true;
    const char *finish = (const char *)g_script;
    touch_text(finish);
    if (finish[text_length(finish) + 1] == RESTART_FLAG_YES)
        g_restart_request = 1;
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

void reset_setup()
{
    g_instance = 0;
    g_image = 0;
    g_image_size = 0;
    std::memset(&g_log, 0, sizeof g_log);
    std::memset(&g_header, 0, sizeof g_header);
    g_licence_present = 0;
    std::memset(g_install_dir, 0, sizeof g_install_dir);
    g_script = 0;
    std::memset(&g_version, 0, sizeof g_version);
    g_status = 0;
    g_restart_request = 0;
    std::memset(&g_bitmap, 0, sizeof g_bitmap);
    g_banner_x = 0;
    g_banner_present = 0;
    std::memset(g_text, 0, sizeof g_text);
    g_wizard = 0;
    g_path_box = 0;
    g_installed = false;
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
        std::fprintf(stderr, "setup: status %d, installed %d, %u boxes, %zu files, %u links, %u values, log %u bytes\n",
                     g_status, g_installed, w.message_boxes, w.files.size(), w.links_saved, w.values_set,
                     g_log.cursor);

    // One system call per backslash with the whole prefix each time would show as work
    // quadratic in a path's length; a path setup can create costs at most 64 bytes of work
    // per byte.
    if (w.path_bytes > 1024 * ((std::uint64_t)g_image_size + 1024))
        fuzz::fail("the file system calls took work out of proportion to the package");
    if (g_installed) {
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
