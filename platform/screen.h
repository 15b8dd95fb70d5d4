// What the shared console (console.cpp) needs from a platform: a screen of
// cells, a cursor, a keyboard that gives BIOS key words, and a Ctrl-Break
// flag.  Each platform implements it once (platform/posix, platform/dos);
// the console's own operations are console.h's, above it, and nothing here
// knows of them.  Rows and columns are 1-based; the console never passes a
// cell outside the 80x25 screen.
#pragma once

#include <stdint.h>

#include "text_mode.h"

// Brings the screen up; returns the colours that output starts in.
uint8_t screen_start(ConsoleMode mode);

// Draws len cells of one row, starting at (row, col), in one attribute.
void screen_put(uint8_t row, uint8_t col, const uint8_t* text, uint8_t len, uint8_t attr);
// All 25 rows become blanks in attr.
void screen_clear(uint8_t attr);
// A line end was written (the console moves the cursor itself).
void screen_line_end();
// Rows 2-25 move up one row; row 25 becomes blank in attr.
void screen_scroll(uint8_t attr);
// An operation is complete and the cursor stands at (row, col); col may be
// 81 after a text that ended in the last column.
void screen_sync(uint8_t row, uint8_t col);

// A key as the PC BIOS gives it: scan code in the high byte, character in
// the low byte; character 00h (or E0h with a scan code) marks an extended
// key.  Blocks until a key arrives or a break is pending.
uint16_t keyboard_read();

// Ctrl-Break: noted at any time, acted upon by the console.
bool break_pending();
// A Ctrl-Break that waits, not yet noted, while breaks are held
// (program.h); none where the hold does not keep breaks from being noted.
bool break_held();
// Forgets the break and every key typed before it.
void break_clear();

// A cell of the screen as it stands, read back from the model or the
// display memory.  Only the tests read it.
struct ScreenCell {
    uint8_t ch;
    uint8_t attr;
};
ScreenCell screen_cell(uint8_t row, uint8_t col);
