// The uninstaller's temporary copy on a log of any bytes, from its entry on: the log read
// from its own file, checked whole, the question (answered Yes), the removal walk over the
// files and their folders, Uninstall.exe, the install directory, the links, the group
// folder and the registry records, then the uninstall key.
//
// Beyond the sanitizers: any log the reader accepts comes out of setup's writer again
// byte for byte, and the file system work stays linear in the log.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include "common/uninstall_log.h"
#include "common/package.h"
#include "tests/fuzz/log_check.h"
#include "tests/fuzz/stand_in/world.h"

extern "C" void __stdcall entry();

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    standin::reset();
    standin::World &w = standin::world();
    w.module_path = "C:\\TEMP\\UNINSTALL.EXE";
    w.command_line = "\"C:\\TEMP\\UNINSTALL.EXE\" U";
    w.own_file.assign(UNINSTALLER_SIZE, 'U');
    w.own_file.insert(w.own_file.end(), data, data + size);

    std::vector<unsigned char> copy(data, data + size);
    LogView v;
    if (size && log_parse(copy.data(), (unsigned)size, &v)) {
        fuzz::check_log_rewrites_alike(data, size);
        // The install directory exists, so that the walk over the files runs.
        if (std::strlen(v.install_dir) < 200 && v.install_dir[0] && v.install_dir[1] == ':')
            w.folders[standin::full_key(v.install_dir)] = true;
    }

    standin::run_program(entry);
    if (std::getenv("QV_FUZZ_TRACE"))
        std::fprintf(stderr, "uninstall: %u boxes, %llu path bytes\n", w.message_boxes,
                     (unsigned long long)w.path_bytes);
    if (w.path_bytes > 1024ull * (size + 1024))
        fuzz::fail("the file system calls took work out of proportion to the log");
    return 0;
}
