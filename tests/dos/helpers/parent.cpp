// PARENT NAME: runs the program NAME (a path with its extension, such as
// C:\BIN\INSTALL.COM) as a program does, without a shell, with an empty
// command tail, then writes to standard output how it ended, as DOS tells
// a parent: "AX=hhhh" and CR LF, the word of int 21h AH=4Dh (AH 0 a normal
// end, 1 DOS's Ctrl-C abort, 2 a critical-error abort, 3 stay resident;
// AL the exit status).  Its own exit status is 0, or 1 when DOS could not
// start the program ("EXEC=hhhh", the DOS error code, is written then).
//
// DOS calls:
//   int 21h AH=40h BX=1  standard output
// Memory:
//   PSP:0080h            the command tail: a length byte, then the text
#include "exec.h"
#include "helper.h"

extern "C" const uint8_t __command_tail[];

namespace {

enum : uint8_t { EXIT_OK = 0, EXIT_NOT_STARTED = 1, MAX_NAME = 80 };

char name[MAX_NAME + 1];

}  // namespace

int main() {
    uint8_t len = __command_tail[0];
    const uint8_t* p = __command_tail + 1;
    uint8_t n = 0;
    for (uint8_t i = 0; i < len && n < MAX_NAME; ++i)
        if (p[i] != ' ') name[n++] = char(p[i]);
    name[n] = 0;
    uint16_t ax;
    if (!run_program(name, ax)) {
        say("EXEC=", ax, 4);
        return EXIT_NOT_STARTED;
    }
    say("AX=", ax, 4);
    return EXIT_OK;
}
