// The PC text mode as every layer of the console speaks of it: the 80x25
// screen, the 16 colours and the attribute byte that holds two of them,
// and the two ways in which a program uses the console.  Nothing here
// draws or reads keys: the operations are console.h's, and what a
// platform supplies beneath them is screen.h's.  Both include this.
#pragma once

#include <stdint.h>

enum Colour : uint8_t {
    BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};

enum : uint8_t {
    SCREEN_ROWS = 25,
    SCREEN_COLS = 80,
    ATTR_FG_MASK = 0x0F,     // foreground, bits 0-3
    ATTR_BG_MASK = 0x70,     // background, bits 4-6
    ATTR_BLINK = 0x80,       // never set by the console
};

inline constexpr uint8_t attribute(uint8_t fg, uint8_t bg) {
    return uint8_t((fg & ATTR_FG_MASK) | ((bg << 4) & ATTR_BG_MASK));
}

enum class ConsoleMode : uint8_t {
    // Both keep an 80-column text display mode, with all its rows (any other
    // mode becomes 80x25 colour text).
    // A dialogue: take the colours from the cell under the cursor, read keys,
    // and end the program with status 255 on Ctrl-Break.
    Dialogue,
    // A painting: light grey on black, output only; the screen is complete
    // when the program ends.
    Painter,
};
