// The DOS that the file layer needs: 3.0 or later.  DOS 3.0 brought
// create-new (int 21h AH=5Bh), which the file layer creates with, and the
// "fail" answer to a critical error, without which a failing disk would
// ask the user instead of failing the call.  DOS 2 answers a function it
// does not know with AL=0 and the caller's flags: the create would seem
// to succeed, and give AX as the handle.  So before the program's first
// step, on an older DOS, one line says what is needed, and the program
// ends with EXIT_OLD_DOS, having changed nothing: no file, no vector, not
// the screen.  Run as a constructor of globals, from the start-up, before
// main.
//
// DOS calls:
//   int 21h AH=30h       the DOS version: AL major, AH minor (DOS 1
//                        gives AL=0)
//   int 21h AH=40h BX=1  (program.cpp) the line, to standard output
//   int 21h AH=4Ch       (program.cpp) the end
#include "program.h"

namespace {

enum : uint8_t {
    DOS_GET_VERSION = 0x30,
    DOS_FIRST_VERSION_NEEDED = 3,
    EXIT_OLD_DOS = 252,
};

const char NEEDS_DOS_3[] = "Needs DOS 3.0 or later.\r\n";

uint8_t dos_major_version() {
    uint16_t ax = uint16_t(DOS_GET_VERSION << 8);
    asm volatile("int $0x21" : "+a"(ax) : : "ebx", "ecx", "memory");
    return uint8_t(ax);
}

__attribute__((constructor)) void require_dos_3() {
    if (dos_major_version() >= DOS_FIRST_VERSION_NEEDED) return;
    stdout_write(reinterpret_cast<const uint8_t*>(NEEDS_DOS_3), sizeof NEEDS_DOS_3 - 1);
    program_exit(EXIT_OLD_DOS);
}

}  // namespace
