// The 80x25 colour text console as the programs use it: screen writes in
// the current colours, the cursor, and the keyboard.  Its rules are the
// same on every platform (console.cpp); what a platform supplies beneath
// it is screen.h's, and the screen, its colours and the console's modes
// are text_mode.h's.
#pragma once

#include <stdint.h>

#include "text_mode.h"
#include "textline.h"

enum : uint8_t {
    EXIT_BREAK = 255,        // the exit status after Ctrl-Break
};

// Foreground in bits 0-3, background in bits 4-6; bit 7 stays 0.
extern uint8_t TEXTATTR;

void console_start(ConsoleMode mode);

void CLRSCR();
void GOTOXY(uint8_t col, uint8_t row);
// Where the cursor stands: column 1-81 (81 after a text that filled
// column 80), row 1-25.  Only the tests ask.
uint8_t WHEREX();
uint8_t WHEREY();
void TEXTCOLOR(uint8_t fg);
void TEXTBACKGROUND(uint8_t bg);

// Draws each byte at the cursor in the current colours, moving the cursor
// one column right per byte.  Nothing wraps: bytes past column 80 are not
// drawn.
void write_text(const uint8_t* text, uint8_t len);
// write_text, then a line end: column 1 of the next row, or from row 25 a
// scroll of the whole screen with a new bottom row blank in TEXTATTR.
void write_line(const uint8_t* text, uint8_t len);

// A Ctrl-Break noted so far ends the program here, as it would at the next
// write or key read.
void check_break();
// Whether a Ctrl-Break is noted, or waits while breaks are held, so that
// a program may still take back what it began before it acts on it.
bool break_waiting();
// From here on a Ctrl-Break ends nothing: the program is past the point
// where it could be broken off, and finishes.
void ignore_breaks();
// Ends the program as a Ctrl-Break does, for one that break_waiting
// reported and that the program has taken back what it began for.
[[noreturn]] void end_by_break();

// Waits for a key, without echo.  An ordinary key gives its character code;
// an extended key gives 0 and, on the next call, its scan code.
uint8_t READKEY();

// Constant texts: the length is known at compile time.
template <unsigned N>
inline void write_text(const char (&text)[N]) {
    static_assert(N - 1 <= TEXT_LINE_MAX, "a text fits in one line");
    write_text(reinterpret_cast<const uint8_t*>(text), uint8_t(N - 1));
}
template <unsigned N>
inline void write_line(const char (&text)[N]) {
    static_assert(N - 1 <= TEXT_LINE_MAX, "a text fits in one line");
    write_line(reinterpret_cast<const uint8_t*>(text), uint8_t(N - 1));
}
inline void write_line() { write_line(nullptr, 0); }
