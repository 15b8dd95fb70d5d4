// dosdump: the host side of the SCREEN and DAC helpers.  Turns a screen
// dump into UTF-8 text, or a screen dump and a DAC dump into the picture
// that a VGA shows for them in 80x25 colour text.
//
//   dosdump text SCREEN.SCR
//       the 25 rows, each byte as its code page 437 glyph, trailing blanks
//       removed
//   dosdump picture SCREEN.SCR DAC.DAC FONT.PSF OUT.PPM
//       720x400 pixels, as the VGA draws mode 3: 9x16 cells, the glyphs of
//       an 8x16 console font (PSF 1 or 2, not compressed), in the colours of
//       the DAC dump
//
// The file formats are those of tests/dos/helpers/screen.cpp (4003 bytes:
// character and attribute of each cell, then cursor and mode) and dac.cpp
// (768 bytes: red, green, blue of each entry, 6 bits each).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/cp437_glyphs.h"
#include "support/files.h"

namespace {

enum : int {
    ROWS = 25,
    COLUMNS = 80,
    SCREEN_BYTES = ROWS * COLUMNS * 2,
    SCREEN_DUMP_BYTES = SCREEN_BYTES + 3,   // + cursor row, cursor column, mode
    DAC_ENTRIES = 256,
    DAC_DUMP_BYTES = DAC_ENTRIES * 3,
    DAC_MAX = 63,     // 6 bits a colour component
    PIXEL_MAX = 255,  // 8 bits in the picture
    GLYPH_WIDTH = 8,
    GLYPH_HEIGHT = 16,
    CELL_WIDTH = 9,   // the VGA's 9-dot character clock in the 80-column text modes
};

// The line-graphics characters: the VGA repeats their eighth column in the
// ninth, so that box lines join; every other glyph gets a blank ninth column.
enum : uint8_t { LINE_GRAPHICS_FIRST = 0xC0, LINE_GRAPHICS_LAST = 0xDF };

// The attribute controller's palette in the standard text modes: the DAC
// entry that shows each of the 16 text colours.
const uint8_t ATTRIBUTE_PALETTE[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

std::string read_dump(const std::string& path, size_t size) {
    std::string bytes = read_file(path);
    if (bytes.size() != size)
        throw std::runtime_error(path + " is " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(size));
    return bytes;
}

uint8_t cell_char(const std::string& screen, int row, int col) { return uint8_t(screen[size_t((row * COLUMNS + col) * 2)]); }
uint8_t cell_attr(const std::string& screen, int row, int col) { return uint8_t(screen[size_t((row * COLUMNS + col) * 2 + 1)]); }

// ---- UTF-8 text --------------------------------------------------------------------

void put_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

void print_text(const std::string& screen) {
    uint32_t glyph[256];
    for (int b = 0; b < 256; ++b) glyph[b] = cp437_glyph(uint8_t(b));
    for (int r = 0; r < ROWS; ++r) {
        int end = COLUMNS;
        while (end > 0 && glyph[cell_char(screen, r, end - 1)] == ' ') --end;
        std::string line;
        for (int c = 0; c < end; ++c) put_utf8(line, glyph[cell_char(screen, r, c)]);
        std::cout << line << '\n';
    }
}

// ---- The console font ------------------------------------------------------------

// PSF version 1: a 4-byte header, 256 or 512 glyphs of one byte a row,
// then (with a table) each glyph's Unicode characters as 16-bit words,
// FFFFh after each glyph's list, FFFEh before a combining sequence.
// PSF version 2: a 32-byte header of 32-bit words, the glyphs, then the
// same lists in UTF-8, FFh after each list, FEh before a sequence.
struct Font {
    std::vector<std::vector<uint8_t>> glyphs;   // GLYPH_HEIGHT rows of 8 dots, bit 7 leftmost
    std::vector<std::vector<uint32_t>> unicode;  // for each glyph; empty without a table
};

enum : uint8_t { PSF1_MAGIC0 = 0x36, PSF1_MAGIC1 = 0x04, PSF1_MODE512 = 0x01, PSF1_MODEHASTAB = 0x02, PSF1_MODESEQ = 0x04 };
enum : size_t { PSF1_HEADER = 4, PSF2_HEADER_MIN = 32, PSF1_GLYPHS = 256, PSF1_GLYPHS_512 = 512 };
enum : uint16_t { PSF1_SEPARATOR = 0xFFFF, PSF1_START_SEQUENCE = 0xFFFE };
enum : uint32_t { PSF2_MAGIC = 0x864AB572, PSF2_HAS_UNICODE_TABLE = 0x01 };
enum : uint8_t { PSF2_SEPARATOR = 0xFF, PSF2_START_SEQUENCE = 0xFE };

uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

Font load_font(const std::string& path) {
    std::string f = read_file(path);
    Font font;
    size_t count, height, width, header, stride;
    bool table, psf1;
    if (f.size() >= PSF1_HEADER && uint8_t(f[0]) == PSF1_MAGIC0 && uint8_t(f[1]) == PSF1_MAGIC1) {
        uint8_t mode = uint8_t(f[2]);
        count = mode & PSF1_MODE512 ? PSF1_GLYPHS_512 : PSF1_GLYPHS;
        height = stride = uint8_t(f[3]);
        width = GLYPH_WIDTH;
        header = PSF1_HEADER;
        table = mode & (PSF1_MODEHASTAB | PSF1_MODESEQ);
        psf1 = true;
    } else if (f.size() >= PSF2_HEADER_MIN && le32(f, 0) == PSF2_MAGIC) {
        header = le32(f, 8);
        table = le32(f, 12) & PSF2_HAS_UNICODE_TABLE;
        count = le32(f, 16);
        stride = le32(f, 20);
        height = le32(f, 24);
        width = le32(f, 28);
        psf1 = false;
    } else {
        throw std::runtime_error(path + " is no PSF font (a compressed one must be unpacked first)");
    }
    if (width != GLYPH_WIDTH || height != GLYPH_HEIGHT || stride != GLYPH_HEIGHT)
        throw std::runtime_error(path + " is not an 8x16 font");
    size_t at = header + count * stride;
    if (f.size() < at) throw std::runtime_error(path + " is cut short");
    for (size_t g = 0; g < count; ++g)
        font.glyphs.emplace_back(f.begin() + long(header + g * stride), f.begin() + long(header + (g + 1) * stride));
    if (!table) return font;
    font.unicode.resize(count);
    for (size_t g = 0; g < count && at < f.size(); ++g) {
        bool in_sequence = false;
        for (;;) {
            uint32_t cp;
            if (psf1) {
                if (at + 2 > f.size()) break;
                cp = uint8_t(f[at]) | uint32_t(uint8_t(f[at + 1])) << 8;
                at += 2;
                if (cp == PSF1_SEPARATOR) break;
                if (cp == PSF1_START_SEQUENCE) in_sequence = true;
            } else {
                uint8_t b = uint8_t(f[at++]);
                if (b == PSF2_SEPARATOR) break;
                if (b == PSF2_START_SEQUENCE) {
                    in_sequence = true;
                    continue;
                }
                int n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
                cp = n == 0 ? b : b & (0x3F >> n);
                for (int k = 0; k < n && at < f.size(); ++k) cp = cp << 6 | (uint8_t(f[at++]) & 0x3F);
            }
            // A combining sequence names no single character.
            if (!in_sequence) font.unicode[g].push_back(cp);
            if (at >= f.size()) break;
        }
    }
    return font;
}

// The glyph for each code page 437 byte: found through the font's Unicode
// table when it has one, else the glyph of the same number (a font in
// code page 437 order, as the VGA's own).
std::vector<const std::vector<uint8_t>*> glyphs_for_cp437(const Font& font) {
    std::vector<const std::vector<uint8_t>*> out(256, nullptr);
    for (int b = 0; b < 256; ++b) {
        if (font.unicode.empty()) {
            out[size_t(b)] = &font.glyphs[size_t(b)];
            continue;
        }
        uint32_t want = cp437_glyph(uint8_t(b));
        for (size_t g = 0; g < font.glyphs.size() && !out[size_t(b)]; ++g)
            for (uint32_t cp : font.unicode[g])
                if (cp == want) out[size_t(b)] = &font.glyphs[g];
        if (!out[size_t(b)]) throw std::runtime_error("the font has no glyph for U+" + std::to_string(want));
    }
    return out;
}

// ---- The picture -----------------------------------------------------------------

struct Rgb {
    uint8_t r, g, b;
};

Rgb text_colour(const std::string& dac, uint8_t colour) {
    size_t at = size_t(ATTRIBUTE_PALETTE[colour & 15]) * 3;
    auto scale = [&](size_t i) { return uint8_t((uint8_t(dac[at + i]) & DAC_MAX) * PIXEL_MAX / DAC_MAX); };
    return {scale(0), scale(1), scale(2)};
}

void write_picture(const std::string& screen, const std::string& dac, const Font& font, const std::string& out_path) {
    const int width = COLUMNS * CELL_WIDTH, height = ROWS * GLYPH_HEIGHT;
    std::vector<const std::vector<uint8_t>*> glyph = glyphs_for_cp437(font);
    std::vector<Rgb> pixels(size_t(width * height));
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLUMNS; ++c) {
            uint8_t ch = cell_char(screen, r, c), attr = cell_attr(screen, r, c);
            // The blink bit (7) leaves three bits of background colour.
            Rgb fg = text_colour(dac, attr & 15), bg = text_colour(dac, (attr >> 4) & 7);
            bool line_graphics = ch >= LINE_GRAPHICS_FIRST && ch <= LINE_GRAPHICS_LAST;
            for (int y = 0; y < GLYPH_HEIGHT; ++y) {
                uint8_t bits = (*glyph[ch])[size_t(y)];
                for (int x = 0; x < CELL_WIDTH; ++x) {
                    int dot = x < GLYPH_WIDTH ? x : line_graphics ? GLYPH_WIDTH - 1 : -1;
                    bool on = dot >= 0 && (bits >> (7 - dot) & 1);
                    pixels[size_t((r * GLYPH_HEIGHT + y) * width + c * CELL_WIDTH + x)] = on ? fg : bg;
                }
            }
        }
    std::ofstream out(out_path, std::ios::binary);
    out << "P6\n" << width << ' ' << height << '\n' << int(PIXEL_MAX) << '\n';
    for (const Rgb& p : pixels) out << char(p.r) << char(p.g) << char(p.b);
    if (!out) throw std::runtime_error("cannot write " + out_path);
}

int usage() {
    std::cerr << "usage: dosdump text SCREEN.SCR\n"
                 "       dosdump picture SCREEN.SCR DAC.DAC FONT.PSF OUT.PPM\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 2 && args[0] == "text") {
            print_text(read_dump(args[1], SCREEN_DUMP_BYTES));
        } else if (args.size() == 5 && args[0] == "picture") {
            write_picture(read_dump(args[1], SCREEN_DUMP_BYTES), read_dump(args[2], DAC_DUMP_BYTES), load_font(args[3]),
                          args[4]);
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        std::cerr << "dosdump: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
