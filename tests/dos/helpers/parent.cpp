// PARENT NAME: runs the program NAME (a path with its extension, such as
// C:\BIN\INSTALL.COM) as a program does, without a shell, with an empty
// command tail, then writes to standard output how it ended, as DOS tells
// a parent: "AX=hhhh" and CR LF, the word of int 21h AH=4Dh (AH 0 a normal
// end, 1 DOS's Ctrl-C abort, 2 a critical-error abort, 3 stay resident;
// AL the exit status).  Its own exit status is 0, or 1 when DOS could not
// start the program ("EXEC=hhhh", the DOS error code, is written then).
//
// DOS calls:
//   int 21h AH=4Bh AL=0  load and run a program (DS:DX its name, ES:BX the
//                        parameter block); DOS 2 keeps only CS:IP, so SS,
//                        SP and DS come back from CS
//   int 21h AH=4Dh       how the child ended
//   int 21h AH=40h BX=1  standard output
// Memory:
//   PSP:0080h            the command tail: a length byte, then the text
//   PSP:005Ch, 006Ch     the two FCBs that DOS filled from the tail,
//                        handed on unchanged
#include "helper.h"

extern "C" const uint8_t __command_tail[];

// Kept across the exec, reached through CS.
__attribute__((used)) volatile uint16_t saved_sp asm("parent_saved_sp");

namespace {

enum : uint8_t { DOS_EXEC = 0x4B, DOS_CHILD_STATUS = 0x4D, EXIT_OK = 0, EXIT_NOT_STARTED = 1, MAX_NAME = 80 };
enum : uint16_t { PSP_FCB1 = 0x5C, PSP_FCB2 = 0x6C, ENVIRONMENT_OF_PARENT = 0 };

struct ExecBlock {
    uint16_t environment;
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
} __attribute__((packed));

const uint8_t EMPTY_TAIL[] = {0, '\r'};

char name[MAX_NAME + 1];
ExecBlock block;

// CF set: AX is the DOS error code.  Every register but CS may come back
// changed; the stack and data segments are the program's own again before
// anything else runs.
bool exec(uint16_t& ax) {
    bool failed;
    uint32_t a = uint16_t(DOS_EXEC << 8), dx = near_offset(name), bx = near_offset(&block);
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movw %%sp, %%cs:parent_saved_sp\n\t"
                 "int $0x21\n\t"
                 "cli\n\t"
                 "movw %%cs, %%bp\n\t"
                 "movw %%bp, %%ss\n\t"
                 "movzwl %%cs:parent_saved_sp, %%esp\n\t"
                 "sti\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp"
                 : "+a"(a), "+d"(dx), "+b"(bx), "=@ccc"(failed)
                 :
                 : "ecx", "esi", "edi", "memory");
    ax = uint16_t(a);
    return !failed;
}

uint16_t child_status() {
    uint16_t ax = uint16_t(DOS_CHILD_STATUS << 8);
    asm volatile("int $0x21" : "+a"(ax) : : "memory");
    return ax;
}

// "label=hhhh" and CR LF.
template <unsigned N>
void say(const char (&label)[N], uint16_t value) {
    static const char HEX[] = "0123456789ABCDEF";
    uint8_t line[N + 6];
    uint8_t n = 0;
    for (unsigned i = 0; i + 1 < N; ++i) line[n++] = uint8_t(label[i]);
    for (int shift = 12; shift >= 0; shift -= 4) line[n++] = uint8_t(HEX[(value >> shift) & 0xF]);
    line[n++] = '\r';
    line[n++] = '\n';
    write_out(own_segment(), near_offset(line), n);
}

}  // namespace

int main() {
    uint8_t len = __command_tail[0];
    const uint8_t* p = __command_tail + 1;
    uint8_t n = 0;
    for (uint8_t i = 0; i < len && n < MAX_NAME; ++i)
        if (p[i] != ' ') name[n++] = char(p[i]);
    name[n] = 0;
    uint16_t own = own_segment();
    block = ExecBlock{ENVIRONMENT_OF_PARENT, near_offset(EMPTY_TAIL), own, PSP_FCB1, own, PSP_FCB2, own};
    uint16_t ax;
    if (!exec(ax)) {
        say("EXEC=", ax);
        return EXIT_NOT_STARTED;
    }
    say("AX=", child_status());
    return EXIT_OK;
}
