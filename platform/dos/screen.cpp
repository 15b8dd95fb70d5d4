// The PC text screen and keyboard under DOS.  Cells are written straight
// into the text memory of the page on show; the BIOS keeps the display
// mode, the cursor, scrolling and the keyboard.
//
// BIOS calls:
//   int 10h AH=0Fh  the display mode and the active page: the page's text
//                   memory is where cells go, its cursor the one moved
//   int 10h AH=00h  set mode 3 (80x25 colour text) when the program starts
//                   in a mode that is not 80-column text (40 or 132
//                   columns, graphics)
//   int 10h AH=08h  the attribute under the cursor: a dialogue's colours
//   int 10h AH=02h  cursor position, after every operation, so that the
//                   cursor shows where the next text goes and DOS output
//                   (the run-time error message) starts there
//   int 10h AH=06h  scroll the whole screen up (AL=1 at a line end on row
//                   25) or blank it (AL=0), filling with an attribute; the
//                   whole screen is every row of the text mode, 43 or 50
//                   with the 8x8 font, so that no old text stays below
//   int 16h AH=01h  is a key waiting: the key loop polls, so that a
//                   Ctrl-Break noted meanwhile ends the wait
//   int 16h AH=00h  take the key: scan code in AH, character in AL
// Memory:
//   B800h:page start (B000h in mode 7)   the cells, character and attribute
//   0040h:004Eh     the BIOS's start of the active page in text memory
//   0040h:0084h     the BIOS's text rows less one (EGA and later; below
//                   24 it is not set, and the screen has 25)
//   0040h:0071h     bit 7: the BIOS's Ctrl-Break flag, set by its keyboard
//                   interrupt and cleared only by a program.  A DOS kernel
//                   may take a set flag as a break still to handle (the
//                   FreeDOS kernel does, at the next int 21h call that it
//                   checks, which may be the exit itself): DOS's own Ctrl-C
//                   abort would then end the program instead of its own
//                   end, and a batch would ask whether to go on.  So the
//                   flag is cleared where a break is noted and where it is
//                   taken.
// Vectors hooked by a dialogue (a painting hooks none):
//   int 1Bh         the BIOS's Ctrl-Break: noted
//   int 23h         DOS's Ctrl-C: noted, and DOS goes on (iret)
#include "screen.h"

#include "far.h"
#include "vectors.h"

namespace {

// ---- BIOS and memory layout ---------------------------------------------

enum VideoFunction : uint8_t {
    VIDEO_SET_MODE = 0x00,
    VIDEO_SET_CURSOR = 0x02,
    VIDEO_SCROLL_UP = 0x06,
    VIDEO_READ_CELL = 0x08,
    VIDEO_GET_MODE = 0x0F,
};

enum KeyboardFunction : uint8_t {
    KEYBOARD_READ = 0x00,
    KEYBOARD_PEEK = 0x01,
};

enum VideoMode : uint8_t {
    MODE_BW80 = 0x02,
    MODE_CO80 = 0x03,
    MODE_MONO80 = 0x07,
    MODE_NUMBER_MASK = 0x7F,     // bit 7: the BIOS kept the memory when setting it
};

enum : uint16_t {
    SEGMENT_COLOUR_TEXT = 0xB800,
    SEGMENT_MONO_TEXT = 0xB000,
    SEGMENT_BIOS_DATA = 0x0040,
    BIOS_PAGE_START = 0x004E,
    BIOS_LAST_ROW = 0x0084,
    BIOS_BREAK_FLAG = 0x0071,
    SCREEN_TOP_LEFT = 0x0000,                   // CX of AH=06h: row 0, column 0
};

enum : uint8_t {
    CELL_BYTES = 2,              // the character, then its attribute
    SCROLL_WHOLE_SCREEN = 0,     // AL of AH=06h: blank the window
    SCROLL_ONE_ROW = 1,
    PAINTER_ATTRIBUTE = attribute(LIGHTGRAY, BLACK),
    BREAK_FLAG_CLEAR = 0x7F,     // every bit of 0040h:0071h but the break flag
};

uint16_t text_segment = SEGMENT_COLOUR_TEXT;
uint16_t page_start;
uint8_t page;
// DX of AH=06h: the mode's last row, column 80.  Volatile, so that it is
// read where it is used rather than kept on the stack: fewer bytes.
volatile uint16_t bottom_right;

uint16_t video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    asm volatile("int $0x10" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "memory");
    return ax;
}

// The calls that read fewer registers get only those: every byte of
// WAYFARER.COM counts.
void set_mode(uint8_t mode) {
    uint16_t ax = uint16_t(VIDEO_SET_MODE << 8 | mode);
    asm volatile("int $0x10" : "+a"(ax) : : "memory");
}

void set_cursor(uint16_t row_col) {
    uint16_t ax = uint16_t(VIDEO_SET_CURSOR << 8);
    asm volatile("int $0x10" : "+a"(ax) : "b"(uint16_t(page << 8)), "d"(row_col) : "memory");
}

bool is_text_80(uint8_t mode) { return mode == MODE_BW80 || mode == MODE_CO80 || mode == MODE_MONO80; }

uint16_t cell_offset(uint8_t row, uint8_t col) {
    return uint16_t(page_start + ((row - 1) * SCREEN_COLS + (col - 1)) * CELL_BYTES);
}

void scroll(uint8_t rows, uint8_t attr) {
    video(uint16_t(VIDEO_SCROLL_UP << 8 | rows), uint16_t(attr << 8), SCREEN_TOP_LEFT, bottom_right);
}

// ---- Ctrl-Break ---------------------------------------------------------

// Set by the handlers, which run with DS unknown: they reach it through
// CS, the program's segment.
volatile uint8_t break_noted asm("dos_break_noted");

// Both vectors share it: int 1Bh comes from the BIOS keyboard interrupt,
// int 23h from DOS, and either returns to what it interrupted, every
// register as it was.
__attribute__((naked)) void break_handler() {
    asm(".set SEGMENT_BIOS_DATA, 0x40\n\t"
        ".set BIOS_BREAK_FLAG, 0x71\n\t"
        ".set BREAK_FLAG_CLEAR, 0x7F\n\t"
        "movb $1, %cs:dos_break_noted\n\t"
        "pushw %ds\n\t"
        "pushw %ax\n\t"
        "movw $SEGMENT_BIOS_DATA, %ax\n\t"
        "movw %ax, %ds\n\t"
        "andb $BREAK_FLAG_CLEAR, BIOS_BREAK_FLAG\n\t"
        "popw %ax\n\t"
        "popw %ds\n\t"
        "iretw");
}

// One instruction, so that the keyboard interrupt cannot change the other
// bits between a read and a write.
void clear_bios_break_flag() {
    asm volatile("movw %w0, %%fs\n\t"
                 "andb %1, %%fs:%c2"
                 :
                 : "r"(uint16_t(SEGMENT_BIOS_DATA)), "n"(BREAK_FLAG_CLEAR), "n"(BIOS_BREAK_FLAG)
                 : "memory", "cc");
}

uint16_t keyboard(uint8_t function, bool& none) {
    uint16_t ax = uint16_t(function << 8);
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "memory");
    return ax;
}

bool key_waiting() {
    bool none;
    keyboard(KEYBOARD_PEEK, none);
    return !none;
}

uint16_t take_key() {
    bool none;
    return keyboard(KEYBOARD_READ, none);
}

}  // namespace

// ---- Operations -----------------------------------------------------------

uint8_t screen_start(ConsoleMode mode) {
    uint16_t ax = uint16_t(VIDEO_GET_MODE << 8), bx;
    asm volatile("int $0x10" : "+a"(ax), "=b"(bx) : : "memory");
    page = uint8_t(bx >> 8);
    uint8_t display = uint8_t(ax & MODE_NUMBER_MASK);
    if (!is_text_80(display)) {
        set_mode(MODE_CO80);
        page = 0;
    }
    // display may still hold the mode found, which was not mode 7: it
    // names the colour text segment of mode 3 as well.
    page_start = far_read16(SEGMENT_BIOS_DATA, BIOS_PAGE_START);
    uint8_t last_row = uint8_t(far_read16(SEGMENT_BIOS_DATA, BIOS_LAST_ROW));
    if (last_row < SCREEN_ROWS - 1) last_row = SCREEN_ROWS - 1;
    bottom_right = uint16_t(last_row << 8 | (SCREEN_COLS - 1));
    text_segment = display == MODE_MONO80 ? SEGMENT_MONO_TEXT : SEGMENT_COLOUR_TEXT;
    // A painting only writes: it hooks nothing and takes no colours.
    if (mode == ConsoleMode::Painter) return PAINTER_ATTRIBUTE;

    vector_hook(INT_CTRL_BREAK, break_handler);
    vector_hook(INT_DOS_BREAK, break_handler);
    return uint8_t(video(uint16_t(VIDEO_READ_CELL << 8), uint16_t(page << 8)) >> 8);
}

// One string move: each byte of the text (LODSB) goes out with the
// attribute as one cell (STOSW).  ES, the program's segment everywhere
// else, points at text memory only inside it; the console never passes an
// empty text, on which LOOP would run 65536 times.
void screen_put(uint8_t row, uint8_t col, const uint8_t* text, uint8_t len, uint8_t attr) {
    uint32_t at = cell_offset(row, col), count = len;
    uint16_t cell = uint16_t(attr << 8);
    asm volatile("pushw %%es\n\t"
                 "mov %w[segment], %%es\n"
                 "1:\n\t"
                 "lodsb\n\t"
                 "stosw\n\t"
                 "loop 1b\n\t"
                 "popw %%es"
                 : "+S"(text), "+D"(at), "+c"(count), "+a"(cell)
                 : [segment] "r"(text_segment)
                 : "memory");
}

void screen_clear(uint8_t attr) { scroll(SCROLL_WHOLE_SCREEN, attr); }

void screen_line_end() {}

void screen_scroll(uint8_t attr) { scroll(SCROLL_ONE_ROW, attr); }

void screen_sync(uint8_t row, uint8_t col) {
    set_cursor(uint16_t((row - 1) << 8 | (col - 1)));
}

// A break ends the wait; the console acts on it before it looks at the key.
uint16_t keyboard_read() {
    while (!break_noted) {
        if (key_waiting()) return take_key();
    }
    return 0;
}

bool break_pending() { return break_noted != 0; }

// The handlers note a break at any time, held or not.
bool break_held() { return false; }

void break_clear() {
    while (key_waiting()) take_key();
    clear_bios_break_flag();
    break_noted = 0;
}

ScreenCell screen_cell(uint8_t row, uint8_t col) {
    uint16_t cell = far_read16(text_segment, cell_offset(row, col));
    return ScreenCell{uint8_t(cell), uint8_t(cell >> 8)};
}
