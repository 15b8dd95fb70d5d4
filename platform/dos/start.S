// The start of every DOS program of this build: a .COM image, loaded by
// DOS at offset 100h of one segment that CS, DS, ES and SS all hold.
//
// Calls:
//   int 21h AH=09h  write the '$'-ended text at DS:DX to standard output:
//                   the one line said when the processor is too old or
//                   memory is short
//   int 21h AH=4Ah  resize the memory block at ES to what the program
//                   uses: DOS gives a .COM all free memory, and gets back
//                   what lies past its stack; when the block cannot hold
//                   that much, it fails and nothing else is started
//   int 21h AH=4Ch  end the program; AL is what main returned
//
// Memory:
//   PSP:0002h       the segment just past the program's block
//
// The stack first.  MS-DOS puts SP at the top of the program's block;
// DOSBox leaves it at FFFEh even when the block is smaller than 64 KiB, so
// that anything pushed lands past the block's end.  Interrupts stay off
// from the first instruction until SP is inside the block, since an
// interrupt pushes onto whatever stack it meets.
//
// Then the processor.  g++ -m16 code needs a 386: its operand-size
// prefixes and 386 instructions mean something else to an 8086 or a 286,
// which would crash or hang without a word.  So everything up to and
// including the check below is 8086 code, which the assembler itself
// holds to (.arch i8086); on an older processor the program says why it
// stops and ends with EXIT_OLD_CPU, having done nothing else.
//
// Then memory, before anything is written into the program's own memory:
// with less free memory than the program needs, DOS gives it a block that
// ends inside its BSS or stack.  Only a resize that succeeded moves the
// stack up to the program's own and clears BSS.
//
// Compiled code runs with the 32-bit ABI of g++ -m16: calls are calll and
// retl, arguments are read through ESP (so its upper half must be 0), and
// string instructions use ES:DI (so ES stays equal to DS) with the
// direction flag clear.

// The preprocessor defines i386 as 1, which would make ".arch i386" read
// ".arch 1".
#undef i386

        .code16
        .section .text.start, "ax", @progbits
        .globl  _start

        .set    DOS_PRINT_TEXT, 0x09
        .set    DOS_RESIZE_BLOCK, 0x4A
        .set    DOS_EXIT, 0x4C
        .set    DOS_ERROR_NO_MEMORY, 8
        .set    EXIT_OLD_CPU, 253
        .set    INIT_ENTRY_SIZE, 4      // a 32-bit function pointer
        .set    PSP_BLOCK_END, 0x02
        .set    SEGMENT_PARAGRAPHS, 0x1000
        .set    PARAGRAPH_SHIFT, 4
        // FLAGS bits 12-15, in the high byte: IOPL (12-13) and NT (14) can
        // be set in real mode only from the 386 on; bit 15 reads 1 on the
        // 8086 and 80186, and 0 on the 286 and later.  On a 286 in real
        // mode bits 12-15 always read 0.
        .set    FLAGS_HIGH_NIBBLE, 0xF0
        .set    FLAGS_IOPL_NT, 0x70

        .arch   i8086

_start:
        cli
        cld

        // The block's paragraphs; from 64 KiB on, SP=FFFEh is inside it.
        movw    PSP_BLOCK_END, %ax
        movw    %cs, %dx
        subw    %dx, %ax
        cmpw    $SEGMENT_PARAGRAPHS, %ax
        jae     stack_inside
        movb    $PARAGRAPH_SHIFT, %cl
        shlw    %cl, %ax
        movw    %ax, %sp
stack_inside:
        sti

        // Try to set IOPL and NT, and read FLAGS back: a 286 keeps bits
        // 12-15 at 0, an 8086 keeps bit 15 at 1.  The flags as found are
        // back before the test.
        pushfw
        pushfw
        popw    %ax
        orb     $FLAGS_IOPL_NT, %ah
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        popfw
        andb    $FLAGS_HIGH_NIBBLE, %ah
        jz      old_cpu
        js      old_cpu

        // Memory: the PSP, the image, its BSS and its stack.
        movw    $__memory_paragraphs, %bx
        movb    $DOS_RESIZE_BLOCK, %ah
        int     $0x21
        jc      no_memory

        .arch   i386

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
        jmp     exit

        // The two early ends, reached on any processor: one line says
        // why, and the exit status tells which.  DOS's own error code for
        // too little memory is the status for that one.
        .arch   i8086
no_memory:
        movb    $DOS_ERROR_NO_MEMORY, %cl
        movw    $not_enough_memory, %dx
        jmp     say
old_cpu:
        movb    $EXIT_OLD_CPU, %cl
        movw    $needs_386, %dx
say:
        movb    $DOS_PRINT_TEXT, %ah
        int     $0x21
        xchgw   %ax, %cx
exit:
        movb    $DOS_EXIT, %ah
        int     $0x21

not_enough_memory:
        .ascii  "Not enough memory.\r\n$"
needs_386:
        .ascii  "Needs a 386 or later.\r\n$"
