// TALL: the 50-row text mode of a VGA with every row full of old text, and
// the whole of such a screen read back.
//   TALL      loads the 8x8 font into mode 3 (50 rows), writes "old text"
//             over every cell of every row in OLD_TEXT_ATTR and leaves the
//             cursor at the start of the last row, as a long session would
//   TALL 1    writes to standard output the rows of the mode, the cursor's
//             row and column (0-based), then every cell of every row
//             (character, then attribute)
//
// BIOS calls:
//   int 10h AX=1112h  load the 8x8 font: 50 rows on a VGA
//   int 10h AH=02h    set the cursor; AH=03h read it (page 0)
// Memory:
//   B800h:0000h     the cells of page 0
//   0040h:0084h     the BIOS's rows less one
#include "far.h"
#include "helper.h"

namespace {

enum : uint16_t {
    VIDEO_LOAD_8X8_FONT = 0x1112,
    SEGMENT_COLOUR_TEXT = 0xB800,
    SEGMENT_BIOS_DATA = 0x0040,
    BIOS_LAST_ROW = 0x0084,
    COLS = 80,
    CELL_BYTES = 2,
};
enum : uint8_t { VIDEO_SET_CURSOR = 0x02, VIDEO_GET_CURSOR = 0x03, OLD_TEXT_ATTR = 0x4E, DUMP = 1 };

const char OLD_TEXT[] = "old text ";

// Read by DOS through its address only, so it lives outside the stack frame
// that the compiler may keep in registers.
uint8_t head[3];

uint8_t rows() { return uint8_t(far_read16(SEGMENT_BIOS_DATA, BIOS_LAST_ROW) + 1); }

}  // namespace

int main() {
    Args args = read_args();
    if (args.count >= 1 && args.value[0] == DUMP) {
        uint16_t dx, ax = uint16_t(VIDEO_GET_CURSOR << 8);
        asm volatile("int $0x10" : "+a"(ax), "=d"(dx) : "b"(0) : "memory", "ecx");
        head[0] = rows();
        head[1] = uint8_t(dx >> 8);
        head[2] = uint8_t(dx);
        write_out(own_segment(), near_offset(head), sizeof head);
        write_out(SEGMENT_COLOUR_TEXT, 0, uint16_t(head[0] * COLS * CELL_BYTES));
        return 0;
    }
    uint16_t ax = VIDEO_LOAD_8X8_FONT;
    asm volatile("int $0x10" : "+a"(ax) : "b"(0) : "memory", "ecx", "edx");
    uint8_t n = rows();
    for (uint16_t i = 0; i < n * COLS; ++i)
        far_write16(SEGMENT_COLOUR_TEXT, uint16_t(i * CELL_BYTES),
                    uint16_t(OLD_TEXT_ATTR << 8 | uint8_t(OLD_TEXT[i % (sizeof OLD_TEXT - 1)])));
    ax = uint16_t(VIDEO_SET_CURSOR << 8);
    asm volatile("int $0x10" : "+a"(ax) : "b"(0), "d"(uint16_t((n - 1) << 8)) : "memory", "ecx");
    return 0;
}
