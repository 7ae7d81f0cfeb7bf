SECTIONS {
  . = 0x10000;
  .text : { KEEP(*(.table)) *(.text*) *(.rodata*) *(.data*) *(.bss*) *(COMMON) }
  /DISCARD/ : { *(.ARM.exidx*) *(.comment) }
}
