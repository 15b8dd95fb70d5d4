// The glyph that a terminal must show for each code page 437 byte, from
// the code page's own definitions, not from the code under test: the PC's
// glyphs of the control codes as IBM lists them (IBMGRAPH.TXT, with their
// Unicode names), and the C library's own CP437 converter for 80h-FFh.
// 00h shows as a blank.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <stdexcept>

inline uint32_t cp437_from_iconv(uint8_t b) {
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    if (cd == iconv_t(-1)) throw std::runtime_error("no CP437 converter");
    char in[1] = {char(b)};
    unsigned char out[4] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = 4;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1)) throw std::runtime_error("CP437 byte without a glyph");
    return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
}

inline uint32_t cp437_glyph(uint8_t b) {
    struct Glyph {
        uint8_t byte;
        uint32_t code_point;
    };
    static const Glyph CONTROL[] = {
        {0x01, 0x263A},  // white smiling face
        {0x02, 0x263B},  // black smiling face
        {0x03, 0x2665},  // black heart suit
        {0x04, 0x2666},  // black diamond suit
        {0x05, 0x2663},  // black club suit
        {0x06, 0x2660},  // black spade suit
        {0x07, 0x2022},  // bullet
        {0x08, 0x25D8},  // inverse bullet
        {0x09, 0x25CB},  // white circle
        {0x0A, 0x25D9},  // inverse white circle
        {0x0B, 0x2642},  // male sign
        {0x0C, 0x2640},  // female sign
        {0x0D, 0x266A},  // eighth note
        {0x0E, 0x266B},  // beamed eighth notes
        {0x0F, 0x263C},  // white sun with rays
        {0x10, 0x25BA},  // black right-pointing pointer
        {0x11, 0x25C4},  // black left-pointing pointer
        {0x12, 0x2195},  // up down arrow
        {0x13, 0x203C},  // double exclamation mark
        {0x14, 0x00B6},  // pilcrow sign
        {0x15, 0x00A7},  // section sign
        {0x16, 0x25AC},  // black rectangle
        {0x17, 0x21A8},  // up down arrow with base
        {0x18, 0x2191},  // upwards arrow
        {0x19, 0x2193},  // downwards arrow
        {0x1A, 0x2192},  // rightwards arrow
        {0x1B, 0x2190},  // leftwards arrow
        {0x1C, 0x221F},  // right angle
        {0x1D, 0x2194},  // left right arrow
        {0x1E, 0x25B2},  // black up-pointing triangle
        {0x1F, 0x25BC},  // black down-pointing triangle
        {0x7F, 0x2302},  // house
    };
    if (b == 0x00) return ' ';
    for (const Glyph& g : CONTROL)
        if (g.byte == b) return g.code_point;
    if (b < 0x80) return b;
    static uint32_t high[128] = {};
    if (high[b - 0x80] == 0) high[b - 0x80] = cp437_from_iconv(b);
    return high[b - 0x80];
}

// The terminal's colour index for a PC colour number.
inline int sgr_index(int pc_colour) {
    static const int MAP[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return MAP[pc_colour & 15];
}
