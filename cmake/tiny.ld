/* Four sections instead of the usual eight, so that no section is padded to the file
 * alignment for a few bytes of content:
 *   .text   code and read-only data
 *   .idata  the import tables (ld fills the import directory only for a section of this
 *           name), then the initialised writable data; the loader writes the IAT anyway
 *   .bss    zero-filled data: it takes no bytes in the file (merged into .idata it would
 *           be written out as zeros, 2 KB in setup, more than the header it costs)
 *   .rsrc   resources (found by name)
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
  .idata BLOCK(__section_alignment__) :
  {
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    KEEP (SORT(*)(.idata$4))
    __IAT_start__ = .;
    KEEP (SORT(*)(.idata$5))
    __IAT_end__ = .;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
    *(.data) *(.data.*) *(SORT(.data$*))
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss) *(.bss.*) *(COMMON)
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  /DISCARD/ :
  {
    *(.debug*) *(.eh_frame*) *(.pdata*) *(.xdata*) *(.drectve) *(.note.GNU-stack)
    *(.gnu.lto_*) *(.comment) *(.dtors*) *(.reloc)
  }
}
