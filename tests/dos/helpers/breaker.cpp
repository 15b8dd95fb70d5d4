// BREAKER nn [kkkk]: stays resident and raises interrupt nn (1B or 23)
// once, in software, as a Ctrl-Break would: DOSBox's keyboard never
// produces one.  It waits until the next program has hooked that vector,
// then a few timer ticks more, so that the break meets that program
// waiting for a key.  With kkkk, that key word goes into the BIOS buffer
// in the same tick, just before the break: a key typed ahead of it.  Just
// before the break it sets the BIOS's Ctrl-Break flag, as the BIOS's
// keyboard interrupt does before it raises int 1Bh (and a DOS that raises
// int 23h may have met it set), which only a program clears.
//
// BIOS calls:
//   int 16h AH=05h      store the key typed ahead
// DOS calls:
//   int 21h AH=25h      hook int 1Ch
//   int 21h AH=31h      stay resident
// Vectors hooked:
//   int 1Ch             the BIOS timer tick, 18.2 a second: looks at the
//                       watched vector, and chains to the one found
// Memory:
//   0000h:4*nn          the watched vector, read directly
//   0040h:0071h         bit 7: the BIOS's Ctrl-Break flag, set
#include "helper.h"

// Shared with the handler, which reaches them through CS.
__attribute__((used)) volatile uint16_t watched_at asm("breaker_watched_at");   // 4 * nn
__attribute__((used)) volatile FarPointer found asm("breaker_found");           // the vector at the start
__attribute__((used)) volatile FarPointer chain asm("breaker_chain");           // the int 1Ch found
__attribute__((used)) volatile uint8_t ticks asm("breaker_ticks");              // see tick_handler
__attribute__((used)) volatile uint16_t ahead asm("breaker_ahead");             // 0: no key

namespace {

enum : uint8_t { INT_TIMER_TICK = 0x1C, EXIT_USAGE = 1 };

// ticks: 0 while the vector is as found; from the tick that sees it
// hooked, the ticks counted; FIRED once the interrupt is raised.  The
// raise is a far call through the vector with the flags pushed: an int nn
// with nn known only at run time.
__attribute__((naked)) void tick_handler() {
    asm(".set TICKS_AFTER_HOOK, 3\n\t"
        ".set FIRED, 0xFF\n\t"
        ".set KEYBOARD_STORE, 0x05\n\t"
        ".set BIOS_BREAK_FLAG, 0x471\n\t"     // 0040h:0071h from segment 0
        ".set BREAK_FLAG_SET, 0x80\n\t"
        "cmpb $FIRED, %cs:breaker_ticks\n\t"
        "je 3f\n\t"
        "pushw %ds\n\t"
        "pushw %ax\n\t"
        "pushw %bx\n\t"
        "pushw %cx\n\t"
        "xorw %ax, %ax\n\t"
        "movw %ax, %ds\n\t"
        "movw %cs:breaker_watched_at, %bx\n\t"
        "cmpb $0, %cs:breaker_ticks\n\t"
        "jne 1f\n\t"
        "movw (%bx), %ax\n\t"
        "cmpw %cs:breaker_found, %ax\n\t"
        "jne 1f\n\t"
        "movw 2(%bx), %ax\n\t"
        "cmpw %cs:breaker_found+2, %ax\n\t"
        "je 2f\n"
        "1:\n\t"
        "incb %cs:breaker_ticks\n\t"
        "cmpb $TICKS_AFTER_HOOK, %cs:breaker_ticks\n\t"
        "jb 2f\n\t"
        "movb $FIRED, %cs:breaker_ticks\n\t"
        "movw %cs:breaker_ahead, %cx\n\t"
        "jcxz 4f\n\t"
        "movb $KEYBOARD_STORE, %ah\n\t"
        "int $0x16\n"
        "4:\n\t"
        "orb $BREAK_FLAG_SET, BIOS_BREAK_FLAG\n\t"
        "pushfw\n\t"
        "lcallw *(%bx)\n"
        "2:\n\t"
        "popw %cx\n\t"
        "popw %bx\n\t"
        "popw %ax\n\t"
        "popw %ds\n"
        "3:\n\t"
        "ljmpw *%cs:breaker_chain");
}

}  // namespace

int main() {
    Args args = read_args();
    if (args.count < 1 || args.count > 2) return EXIT_USAGE;
    ahead = args.count == 2 ? args.value[1] : 0;
    uint8_t watched = uint8_t(args.value[0]);
    watched_at = uint16_t(watched * sizeof(FarPointer));
    FarPointer f = get_vector(watched);
    found.offset = f.offset;
    found.segment = f.segment;
    hook_and_stay_resident(INT_TIMER_TICK, tick_handler, chain);
}
