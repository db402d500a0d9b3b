/* Three sections instead of the usual eight, so that the headers fit in 512 bytes (a
 * fourth section header would take them to 536 and so to 1,024 in the file) and no
 * section is padded to the file alignment for a few bytes of content:
 *   .text   code, and the read-only parts of the import tables: the descriptors and
 *           the names
 *   .data   all other data, constant, writable and zero-filled alike. In setup the build
 *           packs it (tool/stub_pack): it then takes no bytes in the file and start-up
 *           decodes it from the copy at the end of .rsrc. The uninstaller keeps it as
 *           linked (its zero-filled data is 16 bytes).
 *   .rsrc   the resources (their directory first: the loader finds it at the start of
 *           the section of this name), then the import address table, which the loader
 *           writes (ld's .rsrc is writable), then the packed data.
 * The import tables come from common/import_table.inc. ld fills the import directory
 * from the symbols .idata$2 (the descriptors) to .idata$4 (their end), and the address
 * table's directory from .idata$5 to .idata$6, wherever they lie; it takes their values
 * as relative addresses, so they are set as such.
 * There are no constructors, exceptions or TLS, so none of their sections are kept. */
OUTPUT_FORMAT(pei-i386)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    __ctors_start = .;
    KEEP (*(.ctors)) KEEP (*(.ctors.*)) KEEP (*(.CRT$XC*)) KEEP (*(.CRT$XI*))
    __ctors_end = .;
    . = ALIGN(4);
    ".idata$2" = ABSOLUTE(.) - __image_base__;
    KEEP (*(SORT_BY_NAME(.imp.dll$*)))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    ".idata$4" = ABSOLUTE(.) - __image_base__;
    /* The names of the functions called (each is kept by its address-table entry), then
     * those of the DLLs. */
    *(SORT_BY_NAME(.imp.name$*))
  }
  /* Nothing runs static constructors without the C runtime: refuse them at link time. */
  ASSERT(__ctors_end == __ctors_start, "static constructor found: nothing would run it")
  .data BLOCK(__section_alignment__) :
  {
    __data_start__ = .;
    *(.rdata) *(SORT(.rdata$*)) *(.rodata) *(.rodata.*)
    *(.data) *(.data.*) *(SORT(.data$*))
    *(.bss) *(.bss.*) *(COMMON)
    __data_end__ = .;
  }
  .rsrc BLOCK(__section_alignment__) :
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
    . = ALIGN(4);
    ".idata$5" = ABSOLUTE(.) - __image_base__;
    /* Unreferenced functions fall away here; each DLL's start, which ends the table
     * before, is referenced by its descriptor. The last table ends here. */
    *(SORT_BY_NAME(.imp.iat$*))
    LONG (0);
    ".idata$6" = ABSOLUTE(.) - __image_base__;
    /* The packed data's byte count, 0 until tool/stub_pack appends the stream here; it
     * must stay the last word of the section. */
    __packed_data__ = .;
    LONG (0);
  }
  /* The import libraries' own tables would come in beside ours: refuse them. */
  .idata : { *(.idata$*) }
  ASSERT(SIZEOF(.idata) == 0, "import library linked: list the function in common/imports.S")
  /DISCARD/ :
  {
    *(.debug*) *(.eh_frame*) *(.pdata*) *(.xdata*) *(.drectve) *(.note.GNU-stack)
    *(.gnu.lto_*) *(.comment) *(.dtors*) *(.reloc)
  }
}
