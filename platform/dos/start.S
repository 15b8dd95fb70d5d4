// The start of every DOS program of this build: a .COM image, loaded by
// DOS at offset 100h of one segment that CS, DS, ES and SS all hold.
//
// Calls:
//   int 21h AH=4Ah  resize the memory block at ES to what the program
//                   uses: DOS gives a .COM all free memory, and gets back
//                   what lies past its stack
//   int 21h AH=4Ch  end the program; AL is what main returned
//
// Compiled code runs with the 32-bit ABI of g++ -m16: calls are calll and
// retl, arguments are read through ESP (so its upper half must be 0), and
// string instructions use ES:DI (so ES stays equal to DS) with the
// direction flag clear.

        .code16
        .section .text.start, "ax", @progbits
        .globl  _start

        .set    DOS_RESIZE_BLOCK, 0x4A
        .set    DOS_EXIT, 0x4C
        .set    DOS_ERROR_NO_MEMORY, 8
        .set    INIT_ENTRY_SIZE, 4      // a 32-bit function pointer

_start:
        cld
        movw    $__stack_top, %sp
        movzwl  %sp, %esp

        // Memory: the PSP, the image, its BSS and its stack.
        movw    $__memory_paragraphs, %bx
        movb    $DOS_RESIZE_BLOCK, %ah
        int     $0x21
        jc      no_memory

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

        // The block is smaller than the program: DOS's own error code for
        // too little memory is the exit status.
no_memory:
        movb    $DOS_ERROR_NO_MEMORY, %al
        jmp     exit
