/* The DLLs the uninstaller loads; their functions are listed in common/imports.S. */
#include "common/import_table.inc"

import_dll advapi32, "ADVAPI32.dll"
import_dll comctl32, "COMCTL32.dll"
import_dll kernel32, "KERNEL32.dll"
import_dll user32, "USER32.dll"
