@ Instructions an ARMv5TE handset lacks; the instruction-set check must refuse this file.
	.syntax unified
	.arm
	.text
	.global _start
_start:
	movw r0, #1
	movt r0, #2
	dmb
	ldrex r0, [r1]
	rev r0, r1
	uxtb r0, r1
	bx lr
