/* Three sections instead of the usual eight, so that the headers fit in 512 bytes (a
 * fourth section header would take them to 536 and so to 1,024 in the file) and no
 * section is padded to the file alignment for a few bytes of content:
 *   .text   code and read-only data
 *   .rsrc   the resources (their directory first: the loader finds it at the start of
 *           the section of this name), then the import tables and any initialised
 *           writable data. ld's .rsrc is writable, which the address table needs: the
 *           loader writes the functions' addresses into it.
 *   .bss    zero-filled data: it takes no bytes in the file (merged into another section
 *           it would be written out as zeros, 2 KB in setup)
 * The import tables come from common/import_table.inc. ld fills the import directory
 * from the symbols .idata$2 (the descriptors) to .idata$4 (their end), and the address
 * table's directory from .idata$5 to .idata$6, wherever they lie; it takes their values
 * as relative addresses, so they are set as such. SUBALIGN(2) packs the
 * 2-byte-aligned names, which gas would align to 4 each; the explicit ALIGN(4)s keep
 * the rest as aligned as before.
 * There are no constructors, exceptions or TLS, so none of their sections are kept. */
OUTPUT_FORMAT(pei-i386)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    *(.rdata) *(SORT(.rdata$*)) *(.rodata) *(.rodata.*)
    __ctors_start = .;
    KEEP (*(.ctors)) KEEP (*(.ctors.*)) KEEP (*(.CRT$XC*)) KEEP (*(.CRT$XI*))
    __ctors_end = .;
  }
  /* Nothing runs static constructors without the C runtime: refuse them at link time. */
  ASSERT(__ctors_end == __ctors_start, "static constructor found: nothing would run it")
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(2)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
    . = ALIGN(4);
    ".idata$2" = ABSOLUTE(.) - __image_base__;
    KEEP (*(SORT_BY_NAME(.imp.dll$*)))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    ".idata$4" = ABSOLUTE(.) - __image_base__;
    ".idata$5" = ABSOLUTE(.) - __image_base__;
    /* Unreferenced functions fall away here; each DLL's start and end are referenced
     * by its descriptor. */
    *(SORT_BY_NAME(.imp.iat$*))
    ".idata$6" = ABSOLUTE(.) - __image_base__;
    *(SORT_BY_NAME(.imp.name$*))
    . = ALIGN(4);
    *(.data) *(.data.*) *(SORT(.data$*))
  }
  /* The import libraries' own tables would come in beside ours: refuse them. */
  .idata : { *(.idata$*) }
  ASSERT(SIZEOF(.idata) == 0, "import library linked: list the function in common/imports.S")
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss) *(.bss.*) *(COMMON)
  }
  /DISCARD/ :
  {
    *(.debug*) *(.eh_frame*) *(.pdata*) *(.xdata*) *(.drectve) *(.note.GNU-stack)
    *(.gnu.lto_*) *(.comment) *(.dtors*) *(.reloc)
  }
}
