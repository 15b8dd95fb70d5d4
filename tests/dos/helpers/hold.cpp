// HOLD pppp: stays resident and holds all conventional memory but pppp
// paragraphs, which it leaves free just below the canary (canary.h).  DOS
// loads the next program into those paragraphs.
//
// The layout comes from where DOS places blocks: each allocation takes the
// lowest free memory that is large enough.  So HOLD first grows its own
// block by the paragraphs to leave free (and one for the memory control
// block that a free area needs), allocates the canary, which lands right
// above, then the rest of memory, and at last stays resident with its own
// block shrunk back, which frees the paragraphs just below the canary.
//
// DOS calls:
//   int 21h AH=4Ah      resize HOLD's own block (at ES)
//   int 21h AH=48h      allocate: BX paragraphs, the segment in AX; with
//                       BX=FFFFh it fails and gives the largest in BX
//   int 21h AH=25h      the canary's segment and a mark into the vector
//                       of int 60h
//   int 21h AH=31h      stay resident
// Memory:
//   canary segment:0    the pattern, written directly
#include "canary.h"
#include "far.h"
#include "helper.h"

// The paragraphs of HOLD's own block, as its start-up left it.
extern "C" const char __memory_paragraphs[];

namespace {

enum : uint8_t { DOS_ALLOCATE = 0x48, DOS_RESIZE = 0x4A, EXIT_USAGE = 1, EXIT_NO_ROOM = 2 };
enum : uint16_t { MCB_PARAGRAPHS = 1, LARGEST = 0xFFFF };

bool resize_own(uint16_t paragraphs) {
    DosRegs r = {uint16_t(DOS_RESIZE << 8), paragraphs, 0, 0, 0};
    return !dos_call(r);
}

// The segment, or 0 when DOS has no block of that size.
uint16_t allocate(uint16_t paragraphs) {
    DosRegs r = {uint16_t(DOS_ALLOCATE << 8), paragraphs, 0, 0, 0};
    return dos_call(r) ? 0 : r.ax;
}

uint16_t largest_free() {
    DosRegs r = {uint16_t(DOS_ALLOCATE << 8), LARGEST, 0, 0, 0};
    dos_call(r);
    return r.bx;
}

}  // namespace

int main() {
    Args args = read_args();
    if (args.count != 1) return EXIT_USAGE;
    uint16_t own = uint16_t(reinterpret_cast<uintptr_t>(__memory_paragraphs));
    if (!resize_own(uint16_t(own + args.value[0] + MCB_PARAGRAPHS))) return EXIT_NO_ROOM;
    uint16_t canary = allocate(CANARY_PARAGRAPHS);
    if (canary == 0) return EXIT_NO_ROOM;
    for (uint16_t w = 0; w < CANARY_WORDS; ++w) {
        uint16_t offset = uint16_t(w * 2);
        far_write16(canary, offset, canary_word(offset));
    }
    uint16_t rest = largest_free();
    if (rest != 0 && allocate(rest) == 0) return EXIT_NO_ROOM;
    DosRegs r = {dos_ax(DOS_SET_VECTOR, CANARY_VECTOR), 0, 0, CANARY_MARK, 0};
    dos_call_ds(r, canary);
    stay_resident();
}
