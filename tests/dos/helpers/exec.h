// Running another program as a program does, without a shell: what PARENT
// and the DOS benchmark's RUNS share.
#pragma once

#include <stdint.h>

// Runs the program at name (a path with its extension, such as
// C:\BIN\INSTALL.COM) with an empty command tail, this program's
// environment and the two FCBs of its PSP.  True when it ran: ax is then
// how it ended, the word of int 21h AH=4Dh (AH 0 a normal end, 1 DOS's
// Ctrl-C abort, 2 a critical-error abort, 3 stay resident; AL the exit
// status).  False when DOS could not start it: ax is the DOS error code.
bool run_program(const char* name, uint16_t& ax);
