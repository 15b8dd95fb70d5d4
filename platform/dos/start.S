// The start of every DOS program of this build: a .COM image, loaded by
// DOS at offset 100h of one segment that CS, DS, ES and SS all hold.
//
// Calls:
//   int 21h AH=4Ah  resize the memory block at ES to what the program
//                   uses: DOS gives a .COM all free memory, and gets back
//                   what lies past its stack; when the block cannot hold
//                   that much, it fails and nothing else is started
//   int 21h AH=09h  write the '$'-ended text at DS:DX to standard output:
//                   the one line said when memory is short
//   int 21h AH=4Ch  end the program; AL is what main returned
//
// Memory is checked before anything is written into the program's own
// memory: with less free memory than the program needs, DOS gives it a
// block that ends inside its BSS or stack.  MS-DOS puts SP at the top of
// such a block; DOSBox leaves it at FFFEh, past the block's end.  So the
// stack of the check is the one DOS gave, brought down to the block's top
// where that lies below, and only a resize that succeeded moves the stack
// up to the program's own and clears BSS.
//
// Memory:
//   PSP:0002h       the segment just past the program's block
//
// Compiled code runs with the 32-bit ABI of g++ -m16: calls are calll and
// retl, arguments are read through ESP (so its upper half must be 0), and
// string instructions use ES:DI (so ES stays equal to DS) with the
// direction flag clear.

        .code16
        .section .text.start, "ax", @progbits
        .globl  _start

        .set    DOS_PRINT_TEXT, 0x09
        .set    DOS_RESIZE_BLOCK, 0x4A
        .set    DOS_EXIT, 0x4C
        .set    DOS_ERROR_NO_MEMORY, 8
        .set    INIT_ENTRY_SIZE, 4      // a 32-bit function pointer
        .set    PSP_BLOCK_END, 0x02
        .set    SEGMENT_PARAGRAPHS, 0x1000
        .set    PARAGRAPH_SHIFT, 4

_start:
        cld

        // The block's paragraphs; from 64 KiB on, SP=FFFEh is inside it.
        movw    PSP_BLOCK_END, %ax
        movw    %cs, %dx
        subw    %dx, %ax
        cmpw    $SEGMENT_PARAGRAPHS, %ax
        jae     check_memory
        shlw    $PARAGRAPH_SHIFT, %ax
        movw    %ax, %sp

check_memory:

        // Memory: the PSP, the image, its BSS and its stack.
        movw    $__memory_paragraphs, %bx
        movb    $DOS_RESIZE_BLOCK, %ah
        int     $0x21
        jc      no_memory

        movw    $__stack_top, %sp
        movzwl  %sp, %esp

        // BSS: DOS leaves whatever was in memory there.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        // Constructors of globals, in link order.
        movw    $__init_array_start, %si
run_init:
        cmpw    $__init_array_end, %si
        jae     run_main
        calll   *(%si)          // keeps ESI, as the ABI has it
        addw    $INIT_ENTRY_SIZE, %si
        jmp     run_init

run_main:
        calll   main
exit:
        movb    $DOS_EXIT, %ah
        int     $0x21

        // The block is smaller than the program: one line says so, and
        // DOS's own error code for too little memory is the exit status.
no_memory:
        movw    $not_enough_memory, %dx
        movb    $DOS_PRINT_TEXT, %ah
        int     $0x21
        movb    $DOS_ERROR_NO_MEMORY, %al
        jmp     exit

not_enough_memory:
        .ascii  "Not enough memory.\r\n$"
