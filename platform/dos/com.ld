/* A DOS .COM program: one segment, the image from offset 100h (after the
   PSP), then BSS and the stack.  Linked to ELF so that --gc-sections works,
   then turned into the flat image by objcopy -O binary. */

OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

PSP_SIZE = 0x100;
/* The PSP's command tail: a length byte, then the text. */
__command_tail = 0x80;
STACK_SIZE = 0x800;
/* Offsets past 64 KiB fault on a real 386, and the segment's top 16 bytes
   stay free. */
SEGMENT_LIMIT = 0xFFF0;

SECTIONS
{
    . = PSP_SIZE;
    .text : {
        KEEP(*(.text.start))
        *(.text.startup .text.startup.*)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    . = ALIGN(16);
    . += STACK_SIZE;
    __stack_top = .;
    __memory_paragraphs = (__stack_top + 15) >> 4;

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
        *(.fini_array .fini_array.*) *(.dtors .dtors.*)
    }
}

ASSERT(__stack_top < SEGMENT_LIMIT, "image, BSS and stack do not fit in one 64 KiB segment")
