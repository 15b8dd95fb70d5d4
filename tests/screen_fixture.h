// Reads a screen fixture (tests/fixtures/*.screen): 25 rows of 80
// characters ended by '|', then 25 rows of 80 attribute letters.  Lines
// that begin with '#' are notes.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

struct ExpectedCell {
    uint8_t ch;          // the code page 437 byte
    uint32_t glyph;      // the Unicode character a terminal shows for it
    uint8_t attr;
};

struct ExpectedScreen {
    ExpectedCell cell[25][80];
    const ExpectedCell& at(int row, int col) const { return cell[row - 1][col - 1]; }
};

inline std::vector<uint32_t> decode_utf8(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        uint8_t b = uint8_t(s[i]);
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = cp << 6 | (uint8_t(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += size_t(n);
    }
    return out;
}

inline ExpectedScreen load_screen_fixture(const std::string& path) {
    // The only non-ASCII character in a fixture: the small centred dot.
    static const std::map<uint32_t, uint8_t> CP437 = {{0x2219, 0xF9}};
    static const std::map<char, uint8_t> ATTR = {
        {'b', 0x17}, {'t', 0x2E}, {'w', 0x2F}, {'r', 0x4F},
        {'m', 0x57}, {'g', 0x47}, {'q', 0x50}, {'k', 0x40},
    };
    std::ifstream in(path);
    if (!in) throw std::runtime_error("no fixture " + path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        if (l.empty() || l[0] != '#') lines.push_back(l);
    if (lines.size() != 50) throw std::runtime_error("a screen fixture has 50 rows: " + path);
    ExpectedScreen s{};
    for (int r = 0; r < 25; ++r) {
        std::vector<uint32_t> text = decode_utf8(lines[size_t(r)]);
        const std::string& attrs = lines[size_t(25 + r)];
        if (text.size() != 81 || text[80] != '|' || attrs.size() != 80)
            throw std::runtime_error("row " + std::to_string(r + 1) + " is not 80 cells wide");
        for (int c = 0; c < 80; ++c) {
            uint32_t g = text[size_t(c)];
            uint8_t ch = g < 0x80 ? uint8_t(g) : CP437.at(g);
            s.cell[r][c] = ExpectedCell{ch, g, ATTR.at(attrs[size_t(c)])};
        }
    }
    return s;
}
