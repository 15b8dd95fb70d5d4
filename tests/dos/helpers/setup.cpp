// SETUP: prepares the screen for a program under test.  SETUP mm sets
// display mode mm; SETUP mm aa also gives the cell under the cursor the
// attribute aa, keeping its character; SETUP mm aa pp first puts text page
// pp on show.  A mode of FF keeps the mode, an attribute of FF the cell.
//
// BIOS calls:
//   int 10h AH=00h  set the display mode
//   int 10h AH=05h  select the active page
//   int 10h AH=0Fh  the active page (BH)
//   int 10h AH=08h  character under the cursor
//   int 10h AH=09h  write it again with the new attribute, once (CX=1);
//                   the cursor does not move
#include "helper.h"

namespace {

enum : uint8_t {
    VIDEO_SET_MODE = 0x00,
    VIDEO_SET_PAGE = 0x05,
    VIDEO_READ_CELL = 0x08,
    VIDEO_WRITE_CELL = 0x09,
    VIDEO_GET_MODE = 0x0F,
    KEEP = 0xFF,
};

uint16_t video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0) {
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+c"(cx) : : "memory", "edx");
    return ax;
}

uint16_t active_page_bx() {
    uint16_t ax = uint16_t(VIDEO_GET_MODE << 8), bx;
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx) : : "memory");
    return uint16_t(bx & 0xFF00);
}

}  // namespace

int main() {
    Args args = read_args();
    if (args.count >= 1 && args.value[0] != KEEP) video(uint16_t(VIDEO_SET_MODE << 8 | uint8_t(args.value[0])));
    if (args.count >= 3) video(uint16_t(VIDEO_SET_PAGE << 8 | uint8_t(args.value[2])));
    if (args.count >= 2 && args.value[1] != KEEP) {
        uint16_t page = active_page_bx();
        uint8_t ch = uint8_t(video(uint16_t(VIDEO_READ_CELL << 8), page));
        video(uint16_t(VIDEO_WRITE_CELL << 8 | ch), uint16_t(page | uint8_t(args.value[1])), 1);
    }
    return 0;
}
