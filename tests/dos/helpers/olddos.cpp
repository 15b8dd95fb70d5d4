// OLDDOS: stays resident and makes int 21h answer every function above
// 57h as the dispatcher of DOS 2 does: AL=0, every other register and the
// flags as the caller had them, so that a call with the carry clear seems
// to succeed.  With DOSBox's "ver set 2 11" a program then meets DOS 2 as
// far as it can tell: DOSBox itself implements those functions whatever
// version it reports.
//
// DOS calls:
//   int 21h AH=25h      hook int 21h
//   int 21h AH=31h      stay resident
// Vectors hooked:
//   int 21h             AH above 57h as above; all else chains on
#include "helper.h"
#include "vectors.h"

// The DOS found, reached through CS by the handler.
__attribute__((used)) volatile FarPointer chain asm("olddos_chain");

namespace {

__attribute__((naked)) void dos_handler() {
    asm(".set DOS2_LAST_FUNCTION, 0x57\n\t"
        "cmpb $DOS2_LAST_FUNCTION, %ah\n\t"
        "ja 1f\n\t"
        "ljmpw *%cs:olddos_chain\n"
        "1:\n\t"
        "movb $0, %al\n\t"
        "iretw");
}

}  // namespace

int main() { hook_and_stay_resident(INT_DOS, dos_handler, chain); }
