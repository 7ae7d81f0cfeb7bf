/* The handset executables' layout: a fixed-base image at 0x10000 with the PE headers in its
   first page and every section on pages of its own, so that tools/pe_link can copy the sections
   into a PE file as they are, with no base relocations. */
ENTRY(WinMainCRTStartup)

SECTIONS
{
  . = 0x10000 + 0x1000;

  .text ALIGN(0x1000) : {
    *(.text.WinMainCRTStartup)
    *(.text .text.*)
    *(.glue_7 .glue_7t .v4_bx .vfp11_veneer)
  }

  .rdata ALIGN(0x1000) : {
    *(.rodata .rodata.*)
  }

  /* The static constructors' table is writable data in the objects; here, so that .rdata stays
     read-only. */
  .data ALIGN(0x1000) : {
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
    *(.data .data.*)
  }

  .bss ALIGN(0x1000) (NOLOAD) : {
    *(.bss .bss.*)
    *(COMMON)
  }

  /* The import address table (generated per program by tools/pe_link); the converter adds the
     rest of the import directory behind it. Last, so that it can grow. */
  .idata ALIGN(0x1000) : {
    KEEP(*(.pe_iat))
  }

  /* No unwinding: the programs raise no exceptions. */
  /DISCARD/ : {
    *(.ARM.exidx*)
    *(.ARM.extab*)
    *(.fini_array*)
    *(.comment)
  }
}
