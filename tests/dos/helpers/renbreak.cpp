// RENBREAK nn k: stays resident and raises interrupt nn (1B or 23) once,
// in software, from inside the k-th DOS rename that any program makes
// from then on: a Ctrl-Break pressed just as a program swaps its files,
// which DOSBox's keyboard never produces.  The break comes before the
// rename reaches DOS; the rename then goes ahead as asked.
//
// DOS calls:
//   int 21h AH=25h      hook int 21h
//   int 21h AH=31h      stay resident
// Vectors hooked:
//   int 21h             AH=56h (rename) counts down to the break; all
//                       calls chain on to DOS
// Memory:
//   0000h:4*nn          the vector raised, read directly at the break
#include "helper.h"
#include "vectors.h"

// Shared with the handler, which reaches them through CS.
__attribute__((used)) volatile uint16_t raised_at asm("renbreak_raised_at");   // 4 * nn
__attribute__((used)) volatile uint8_t countdown asm("renbreak_countdown");    // renames to go; 0: done
__attribute__((used)) volatile FarPointer chain asm("renbreak_chain");         // DOS

namespace {

enum : uint8_t { EXIT_USAGE = 1 };

// The raise is a far call through the vector with the flags pushed, as
// BREAKER does it: an int nn with nn known only at run time.  The break
// handler keeps every register, as the handler of a key press must.
__attribute__((naked)) void dos_handler() {
    asm(".set RENAME_FUNCTION, 0x56\n\t"
        "cmpb $RENAME_FUNCTION, %ah\n\t"
        "jne 1f\n\t"
        "cmpb $0, %cs:renbreak_countdown\n\t"
        "je 1f\n\t"
        "decb %cs:renbreak_countdown\n\t"
        "jne 1f\n\t"
        "pushw %ds\n\t"
        "pushw %bx\n\t"
        "xorw %bx, %bx\n\t"
        "movw %bx, %ds\n\t"
        "movw %cs:renbreak_raised_at, %bx\n\t"
        "pushfw\n\t"
        "lcallw *(%bx)\n\t"
        "popw %bx\n\t"
        "popw %ds\n"
        "1:\n\t"
        "ljmpw *%cs:renbreak_chain");
}

}  // namespace

int main() {
    Args args = read_args();
    if (args.count != 2 || args.value[1] == 0) return EXIT_USAGE;
    raised_at = uint16_t(uint8_t(args.value[0]) * sizeof(FarPointer));
    countdown = uint8_t(args.value[1]);
    hook_and_stay_resident(INT_DOS, dos_handler, chain);
}
