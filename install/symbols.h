// The three Glyphix symbol lines that end every new NETHACK.CNF: raw bytes
// of the Glyphix character table, no two alike, none printable ASCII, none
// a line end or Ctrl-Z, so that each reads back as one whole line.  The
// installer appends them; the converter recognises them, whole, as the
// mark of a configuration that an earlier run wrote.
#pragma once

#include <stdint.h>

inline constexpr char GRAPHICS_LINE[] =
    "OPTIONS=graphics:"
    "\x7F\xBA\xCD\xC9\xBB\xC8\xBC\xCE\xCA\xCB\xB9\xCC\x8B\x8C\xD2\x8E"
    "\xD0\xDF\xB1\xB2\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\xD6\xD7"
    "\xD8\xA0\xA3\xA2\xD1\xA4\xDA\xA6\xA7\xDB\xDC\xBF\xAB\xAC\x13\xAE"
    "\xAF\xB0\xD5\xD4\xC6\xC7\xB5\xB6\xB7\xCF\xD3\x80\xC0\xC1\xBD\xC2"
    "\xC3\x81\xC4\xC5\x82";
inline constexpr char MONSTERS_LINE[] =
    "OPTIONS=monsters:"
    "\xE5\xE6\x16\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\x1F\xF1\xF2\xF3\xF4"
    "\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\x86\x87\x88\x89\x8D\x8F"
    "\x90\x91\x92\x9D\x9E\x9F\xA1\xA5\xA8\xA9\xAA\xB3\xB4\xB8\x8A\xD9"
    "\x83\x85\xBE\xDD\xE0\xDE\x06\x84\xE1\xE2\xE3\xE4";
inline constexpr char OBJECTS_LINE[] =
    "options=objects:"
    "\x0B\x18\x14\x10\x0C\x11\x05\xAD\x0E\x15\xE7\x17\x0F\x19\x1C\x1D"
    "\x1E";
static_assert(sizeof GRAPHICS_LINE - 1 == 17 + 69, "graphics: 69 symbols");
static_assert(sizeof MONSTERS_LINE - 1 == 17 + 60, "monsters: 60 symbols");
static_assert(sizeof OBJECTS_LINE - 1 == 16 + 17, "objects: 17 symbols");

// In the order in which they are appended.
struct SymbolLine {
    const char* ch;
    uint8_t len;
};
inline constexpr SymbolLine SYMBOL_LINES[] = {
    {GRAPHICS_LINE, sizeof GRAPHICS_LINE - 1},
    {MONSTERS_LINE, sizeof MONSTERS_LINE - 1},
    {OBJECTS_LINE, sizeof OBJECTS_LINE - 1},
};
enum : uint8_t { SYMBOL_LINE_COUNT = sizeof SYMBOL_LINES / sizeof SYMBOL_LINES[0] };
