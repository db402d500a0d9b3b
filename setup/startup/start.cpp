/* Where setup starts. Its constant and writable data (texts, tables, the
 * zero-filled variables) lie in one section that takes no bytes in the file: the build
 * (tool/stub_pack) stores that section compressed behind the resources, and it is
 * decoded here, in place, before anything reads it. It is data only: the code runs from
 * the file as linked. The decoder has no tables of its own, so it runs before the data
 * it writes is there. */
#include <windows.h>

#include "setup/startup/unpack.h"

/* Set by cmake/tiny.ld: the data section, and the packed copy at the end of .rsrc (its
 * byte count, 0 in a file that was not packed and so still holds the data, then the
 * stream). */
extern unsigned char data_start[] __asm__("__data_start__");
extern unsigned char data_end[] __asm__("__data_end__");
extern const unsigned packed_data[] __asm__("__packed_data__");

extern "C" void __stdcall entry();

/* A damaged copy can show no text of the data it could not decode: this one stays with
 * the code. */
__attribute__((section(".text.damaged"))) static const char k_damaged[] = "This program file is damaged.";

extern "C" void __stdcall start()
{
    unsigned size = (unsigned)(data_end - data_start);
    if (packed_data[0] != 0 &&
        unpack((const unsigned char *)(packed_data + 1), packed_data[0], data_start, size) != (int)size) {
        MessageBoxA(0, k_damaged, 0, MB_ICONERROR);
        ExitProcess(1);
    }
    entry();
}
