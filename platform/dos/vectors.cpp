// Hooked interrupt vectors.  DOS gives int 22h-24h back from the PSP when
// a program ends, but not int 1Bh: a vector left pointing into the freed
// program breaks the next one.  So every vector hooked here is given back
// by vectors_restore, which every way out of a program calls.
//
// Calls:
//   int 21h AH=35h  get a vector (ES:BX), to keep it
//   int 21h AH=25h  set a vector (DS:DX): the handler, and the kept one
//                   on the way out
#include "vectors.h"

#include "dos.h"
#include "program.h"

namespace {

// The installer hooks the most: int 1Bh, 23h (the console) and 24h (the
// files).
enum : uint8_t { MAX_HOOKED = 3 };

struct Hooked {
    InterruptNumber number;
    uint16_t offset, segment;
};

Hooked hooked[MAX_HOOKED];
uint8_t nhooked;

}  // namespace

void vector_hook(InterruptNumber number, InterruptHandler* handler) {
    if (nhooked == MAX_HOOKED) program_exit(EXIT_TOO_MANY_HOOKS);
    Hooked& h = hooked[nhooked++];
    h.number = number;
    uint16_t ax = dos_ax(DOS_GET_VECTOR, number), offset, segment;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %w[segment]\n\t"
                 "popw %%es"
                 : "+a"(ax), "=b"(offset), [segment] "=r"(segment)
                 :
                 : "memory");
    h.offset = offset;
    h.segment = segment;
    DosRegs r = {dos_ax(DOS_SET_VECTOR, number), 0, 0, near_offset(handler), 0};
    dos_call(r);
}

// The table stays as it is: setting a vector again to what it was found
// at is harmless, and a program that hooks nothing keeps no code here.
void vectors_restore() {
    for (uint8_t i = nhooked; i-- > 0;) {
        const Hooked& h = hooked[i];
        DosRegs r = {dos_ax(DOS_SET_VECTOR, h.number), 0, 0, h.offset, 0};
        dos_call_ds(r, h.segment);
    }
}
