// DISKERR ff ee: stays resident and makes every DOS call of function ff
// meet a device failure with critical-error number ee, as a real disk
// would: DOSBox never calls int 24h.  Like DOS, it calls int 24h (the
// handler of the program running) with the error number in DI; when the
// handler answers "fail" (AL=3), the call returns CF set and AX=53h.  Any
// other answer (ignore, retry, abort) ends the program on the spot with
// exit status F0h plus the answer, for the test to see.  Writes to the
// standard handles 0-4 pass, so that the program's error message still
// gets out.
//
// DOS calls:
//   int 21h AH=25h      hook int 21h
//   int 21h AH=31h      stay resident
//   int 21h AH=4Ch      end the program that gave a wrong answer
// Vectors hooked:
//   int 21h             function ff fails as above; all else chains on
#include "helper.h"
#include "vectors.h"

// Shared with the handler, which reaches them through CS.
__attribute__((used)) volatile uint8_t function asm("diskerr_function");
__attribute__((used)) volatile uint8_t error_number asm("diskerr_error_number");
__attribute__((used)) volatile FarPointer chain asm("diskerr_chain");

namespace {

enum : uint8_t { EXIT_USAGE = 1 };

// AH=18h for int 24h: retry and fail allowed, a disk error in DOS's own
// area; AL=2, drive C.
__attribute__((naked)) void dos_handler() {
    asm(".set WRITE_FUNCTION, 0x40\n\t"
        ".set LAST_STANDARD_HANDLE, 4\n\t"
        ".set CRITICAL_FLAGS_DRIVE, 0x1802\n\t"
        ".set CRITICAL_FAIL, 3\n\t"
        ".set ERROR_FAIL_ON_INT24, 0x53\n\t"
        ".set DOS_EXIT, 0x4C\n\t"
        ".set EXIT_WRONG_ANSWER, 0xF0\n\t"
        "cmpb %cs:diskerr_function, %ah\n\t"
        "jne 1f\n\t"
        "cmpb $WRITE_FUNCTION, %ah\n\t"
        "jne 2f\n\t"
        "cmpw $LAST_STANDARD_HANDLE, %bx\n\t"
        "jbe 1f\n"
        "2:\n\t"
        "pushw %di\n\t"
        "movb %cs:diskerr_error_number, %al\n\t"
        "xorb %ah, %ah\n\t"
        "movw %ax, %di\n\t"
        "movw $CRITICAL_FLAGS_DRIVE, %ax\n\t"
        "int $0x24\n\t"
        "popw %di\n\t"
        "cmpb $CRITICAL_FAIL, %al\n\t"
        "je 3f\n\t"
        "orb $EXIT_WRONG_ANSWER, %al\n\t"
        "movb $DOS_EXIT, %ah\n\t"
        "jmp 1f\n"
        "3:\n\t"
        "movw $ERROR_FAIL_ON_INT24, %ax\n\t"
        "sti\n\t"
        "stc\n\t"
        "lretw $2\n"
        "1:\n\t"
        "ljmpw *%cs:diskerr_chain");
}

}  // namespace

int main() {
    Args args = read_args();
    if (args.count != 2) return EXIT_USAGE;
    function = uint8_t(args.value[0]);
    error_number = uint8_t(args.value[1]);
    hook_and_stay_resident(INT_DOS, dos_handler, chain);
}
