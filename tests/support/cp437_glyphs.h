// The glyph that a terminal must show for each code page 437 byte, taken
// from the C library's own CP437 converter for 20h-FEh and from IBM's
// glyphs of the control codes for the rest.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <stdexcept>

inline uint32_t cp437_glyph(uint8_t b) {
    static const uint32_t CONTROL[32] = {
        0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
        0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    };
    if (b < 0x20) return CONTROL[b];
    if (b == 0x7F) return 0x2302;
    if (b < 0x80) return b;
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

// The terminal's colour index for a PC colour number.
inline int sgr_index(int pc_colour) {
    static const int MAP[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return MAP[pc_colour & 15];
}
