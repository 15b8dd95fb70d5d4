// SCREEN: writes the text screen to standard output, 4003 bytes: the 2000
// cells of the page on show (character, then attribute), the cursor's row
// and column (0-based) and the display mode.
//
// BIOS calls:
//   int 10h AH=0Fh  display mode (AL) and active page (BH)
//   int 10h AH=03h  cursor position of that page (DH row, DL column)
// Memory:
//   B800h (B000h in mode 7) from the page start  the cells
//   0040h:004Eh     the BIOS's start of the active page
#include "far.h"
#include "helper.h"

namespace {

enum : uint8_t { VIDEO_GET_CURSOR = 0x03, VIDEO_GET_MODE = 0x0F, MODE_MONO80 = 0x07, MODE_MASK = 0x7F };
enum : uint16_t {
    SEGMENT_COLOUR_TEXT = 0xB800,
    SEGMENT_MONO_TEXT = 0xB000,
    SEGMENT_BIOS_DATA = 0x0040,
    BIOS_PAGE_START = 0x004E,
    SCREEN_BYTES = 80 * 25 * 2,
};

}  // namespace

int main() {
    uint16_t ax = uint16_t(VIDEO_GET_MODE << 8), bx;
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx) : : "memory");
    uint8_t mode = uint8_t(ax & MODE_MASK);
    uint16_t dx, cx;
    ax = uint16_t(VIDEO_GET_CURSOR << 8);
    asm volatile("int $0x10" : "+a"(ax), "=d"(dx), "=c"(cx) : "b"(bx) : "memory");
    uint16_t start = far_read16(SEGMENT_BIOS_DATA, BIOS_PAGE_START);
    write_out(mode == MODE_MONO80 ? SEGMENT_MONO_TEXT : SEGMENT_COLOUR_TEXT, start, SCREEN_BYTES);
    uint8_t tail[3] = {uint8_t(dx >> 8), uint8_t(dx), mode};
    write_out(own_segment(), near_offset(tail), sizeof tail);
    return 0;
}
