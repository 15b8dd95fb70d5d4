// Ending a DOS program, and its standard output.
//
// DOS calls:
//   int 21h AH=40h BX=1  write to standard output, wherever it is
//                        redirected (INSTALL > FILE)
//   int 21h AH=4Ch       end with an exit status
//   int 21h AH=25h       (vectors.cpp) every hooked vector given back first
//
// A break never cuts a DOS call short here: the handlers only note it, and
// the console acts on it at its next operation.  So holding breaks around
// a change on disk needs nothing.
#include "program.h"

#include "dos.h"
#include "vectors.h"

namespace {

void (*exit_step)();

}  // namespace

void program_at_exit(void (*step)()) { exit_step = step; }

void program_exit(uint8_t status) {
    if (exit_step != nullptr) exit_step();
    vectors_restore();
    DosRegs r = {dos_ax(DOS_EXIT, status), 0, 0, 0, 0};
    dos_call(r);
    __builtin_unreachable();
}

void stdout_write(const uint8_t* bytes, uint8_t len) {
    DosRegs r = {dos_ax(DOS_WRITE), DOS_STDOUT, len, near_offset(bytes), 0};
    dos_call(r);
}

void program_hold_breaks() {}

void program_release_breaks() {}
