SECTIONS {
  . = 0x10000;
  .text : { KEEP(*(.table)) *(.text*) *(.rodata*) }
  /DISCARD/ : { *(.ARM.exidx*) *(.comment) }
}
