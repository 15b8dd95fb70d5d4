// DOS calls:
//   int 21h AH=4Bh AL=0  load and run a program (DS:DX its name, ES:BX the
//                        parameter block); DOS 2 keeps only CS:IP, so SS,
//                        SP and DS come back from CS
//   int 21h AH=4Dh       how the child ended
// Memory:
//   PSP:005Ch, 006Ch     the two FCBs that DOS filled from the tail,
//                        handed on unchanged
#include "exec.h"

#include "dos.h"
#include "helper.h"

// Kept across the exec, reached through CS.
__attribute__((used)) volatile uint16_t exec_saved_sp asm("exec_saved_sp");

namespace {

enum : uint8_t { DOS_EXEC = 0x4B, DOS_CHILD_STATUS = 0x4D };
enum : uint16_t { PSP_FCB1 = 0x5C, PSP_FCB2 = 0x6C, ENVIRONMENT_OF_PARENT = 0 };

struct ExecBlock {
    uint16_t environment;
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
} __attribute__((packed));

const uint8_t EMPTY_TAIL[] = {0, '\r'};

ExecBlock block;

// CF set: AX is the DOS error code.  Every register but CS may come back
// changed; the stack and data segments are the program's own again before
// anything else runs.
bool exec(const char* name, uint16_t& ax) {
    bool failed;
    uint32_t a = uint16_t(DOS_EXEC << 8), dx = near_offset(name), bx = near_offset(&block);
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movw %%sp, %%cs:exec_saved_sp\n\t"
                 "int $0x21\n\t"
                 "cli\n\t"
                 "movw %%cs, %%bp\n\t"
                 "movw %%bp, %%ss\n\t"
                 "movzwl %%cs:exec_saved_sp, %%esp\n\t"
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

}  // namespace

bool run_program(const char* name, uint16_t& ax) {
    const uint16_t own = own_segment();
    block = ExecBlock{ENVIRONMENT_OF_PARENT, near_offset(EMPTY_TAIL), own, PSP_FCB1, own, PSP_FCB2, own};
    if (!exec(name, ax)) return false;
    ax = child_status();
    return true;
}
