// CANARY: checks what HOLD left (canary.h): the chain of memory control
// blocks whole from the first to the last, the canary's own block in it
// at its size, and every word of the canary as HOLD wrote it.  The exit
// status says which held:
//   0  all of it
//   1  no canary: HOLD did not run
//   2  the chain is broken, or no longer holds the canary's block
//   3  the canary's memory was written
//
// What DOSBox's loader writes before a program's first instruction is not
// counted.  It puts SP at FFFEh of the segment of every .COM it loads,
// even when the program's block is smaller than 64 KiB, and it starts the
// program with a far return through that stack, interrupts enabled.  For
// a program loaded into the free memory these words are inside the
// canary:
//   - the loader's frame at offset FFFAh: IP 0100h, CS, and a 0 word at
//     FFFEh;
//   - an interrupt that came in on that stack before the program's first
//     instruction: just before the far return (its frame at FFF4h returns
//     to a RETF outside the program, and the loader's frame above it is
//     whole), or just after it (its frame at FFF8h returns to IP 0100h,
//     the first instruction; the next program's loader may have written
//     its own frame over the CS and flags above that).  What the handlers
//     pushed below such a frame, within INTERRUPT_STACK_BYTES, goes with
//     it.
// A program that then calls DOS or takes an interrupt on that stack writes
// a return address inside itself and flags over them, which counts.
//
// DOS calls:
//   int 21h AH=52h      DOS's list of lists (ES:BX); the segment of the
//                       first memory control block is the word before it
// Memory, read directly:
//   0000h:4*60h         the canary's segment, and HOLD's mark
//   each MCB            byte 0 'M' (more follow) or 'Z' (the last),
//                       word 3 the paragraphs of its block, which follows
//   canary segment:0    the pattern
#include "canary.h"
#include "far.h"
#include "helper.h"

namespace {

enum : uint8_t {
    DOS_LIST_OF_LISTS = 0x52,
    MCB_MORE = 'M',
    MCB_LAST = 'Z',
    EXIT_INTACT = 0,
    EXIT_NO_CANARY = 1,
    EXIT_CHAIN_BROKEN = 2,
    EXIT_CANARY_WRITTEN = 3,
};
enum : uint16_t {
    MCB_SIZE_AT = 3,
    FIRST_MCB_BEFORE = 2,
    MAX_BLOCKS = 1000,
    LOADER_FRAME_AT = 0xFFFA,     // in the loaded program's segment
    LOADER_FRAME_WORDS = 3,
    LOADER_IP = 0x0100,
    PARAGRAPH = 16,
    // Interrupt frames on the loader's stack: before the far return, and
    // at the first instruction.
    BEFORE_RETURN_FRAME_AT = 0xFFF4,
    AT_FIRST_INSTRUCTION_FRAME_AT = 0xFFF8,
    INTERRUPT_FRAME_WORDS = 3,
    INTERRUPT_STACK_BYTES = 0x40,
};
enum : uint8_t { FAR_RETURN = 0xCB };
// The words of the loader's frame.
enum : uint16_t { FRAME_IP, FRAME_CS, FRAME_ZERO };

uint16_t first_mcb() {
    uint16_t list, segment;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %w1\n\t"
                 "popw %%es"
                 : "=b"(list), "=r"(segment)
                 : "a"(uint16_t(DOS_LIST_OF_LISTS << 8))
                 : "memory");
    return far_read16(segment, uint16_t(list - FIRST_MCB_BEFORE));
}

// True when the walk from the first block to the last passes the canary's
// memory control block, at the canary's size.
bool chain_holds(uint16_t canary) {
    bool passed = false;
    uint16_t mcb = first_mcb();
    for (uint16_t n = 0; n < MAX_BLOCKS; ++n) {
        uint8_t type = uint8_t(far_read16(mcb, 0));
        if (type != MCB_MORE && type != MCB_LAST) return false;
        uint16_t paragraphs = far_read16(mcb, MCB_SIZE_AT);
        if (mcb + 1 == canary) passed = paragraphs == CANARY_PARAGRAPHS;
        if (type == MCB_LAST) return passed;
        mcb = uint16_t(mcb + 1 + paragraphs);
    }
    return false;
}

uint16_t canary_at(uint16_t canary, uint16_t word) { return far_read16(canary, uint16_t(word * 2)); }

// The segment whose offset would put this word of the canary there, or 0
// when no segment does (the offset is not at that place of a paragraph).
uint32_t segment_putting(uint16_t canary, uint16_t word, uint16_t offset) {
    uint32_t at = uint32_t(canary) * PARAGRAPH + uint32_t(word) * 2;
    if (at % PARAGRAPH != offset % PARAGRAPH || at < offset) return 0;
    return (at - offset) / PARAGRAPH;
}

// True when the words from this one on are the loader's frame of a program
// whose segment puts the frame here.
bool loader_frame(uint16_t canary, uint16_t word) {
    if (word + LOADER_FRAME_WORDS > uint16_t(CANARY_WORDS)) return false;
    uint32_t segment = segment_putting(canary, word, LOADER_FRAME_AT);
    return segment != 0 && canary_at(canary, uint16_t(word + FRAME_IP)) == LOADER_IP &&
           canary_at(canary, uint16_t(word + FRAME_CS)) == segment &&
           canary_at(canary, uint16_t(word + FRAME_ZERO)) == 0;
}

// Where the words that an interrupt before the program's first
// instruction left end, when its frame starts at this word: the word after
// them, with the loader's 0 word at FFFEh when the frame covers the rest
// of the loader's frame; 0 when no such frame starts here.
uint16_t interrupt_before_start(uint16_t canary, uint16_t word) {
    if (word + INTERRUPT_FRAME_WORDS + LOADER_FRAME_WORDS > uint16_t(CANARY_WORDS)) return 0;
    uint16_t ip = canary_at(canary, uint16_t(word + FRAME_IP)), cs = canary_at(canary, uint16_t(word + FRAME_CS));
    uint32_t segment = segment_putting(canary, word, AT_FIRST_INSTRUCTION_FRAME_AT);
    if (segment != 0 && ip == LOADER_IP) {
        if (loader_frame(canary, uint16_t(word + FRAME_CS))) return uint16_t(word + 1);
        if (cs == segment && canary_at(canary, uint16_t(word + INTERRUPT_FRAME_WORDS)) == 0)
            return uint16_t(word + INTERRUPT_FRAME_WORDS + 1);
        return 0;
    }
    segment = segment_putting(canary, word, BEFORE_RETURN_FRAME_AT);
    if (segment != 0 && cs != segment && uint8_t(far_read16(cs, ip)) == FAR_RETURN &&
        loader_frame(canary, uint16_t(word + INTERRUPT_FRAME_WORDS)))
        return uint16_t(word + INTERRUPT_FRAME_WORDS);
    return 0;
}

// The same for written words from this one on, which may be what the
// handlers of such an interrupt pushed below its frame.
uint16_t pushed_before_start(uint16_t canary, uint16_t word) {
    for (uint16_t w = word; w <= word + INTERRUPT_STACK_BYTES / 2; ++w)
        if (uint16_t end = interrupt_before_start(canary, w)) return end;
    return 0;
}

}  // namespace

int main() {
    FarPointer v = get_vector(CANARY_VECTOR);
    uint16_t canary = v.segment;
    if (v.offset != CANARY_MARK) return EXIT_NO_CANARY;
    if (!chain_holds(canary)) return EXIT_CHAIN_BROKEN;
    for (uint16_t w = 0; w < CANARY_WORDS; ++w) {
        if (canary_at(canary, w) == canary_word(uint16_t(w * 2))) continue;
        if (loader_frame(canary, w)) {
            w = uint16_t(w + LOADER_FRAME_WORDS - 1);
            continue;
        }
        uint16_t end = pushed_before_start(canary, w);
        if (end == 0) return EXIT_CANARY_WRITTEN;
        w = uint16_t(end - 1);
    }
    return EXIT_INTACT;
}
