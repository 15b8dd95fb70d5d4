// The README's pictures, made afresh by scripts/pictures.sh from real runs
// (never compared with the committed files), read back pixel by pixel:
// each has the size of an 80x25 screen of its cells; the role menu shows
// the fixture's colours in every cell, with ink exactly where the fixture
// has a character; the installer's finished dialogue shows its texts; and
// the menu after palette differs from the menu before it only in the four
// colours that palette changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "support/files.h"

namespace {

enum : int { ROWS = 25, COLUMNS = 80 };

// ---- Colours -----------------------------------------------------------------------

struct Rgb {
    uint8_t r, g, b;
    auto operator<=>(const Rgb&) const = default;
};

std::string name(Rgb c) {
    char s[8];
    snprintf(s, sizeof s, "#%02x%02x%02x", c.r, c.g, c.b);
    return s;
}

// The 16 text colours of the PC's standard palette, 6-bit DAC values 0, 15h,
// 2Ah and 3Fh shown as v * 255 / 63 (colour 6 is brown, DAC entry 20):
// the DOS pictures show them from DOSBox's DAC.
const Rgb PC_COLOUR[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xaa}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
    {0xaa, 0x00, 0x00}, {0xaa, 0x00, 0xaa}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
    {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
};
// xterm's own 16 colours, in the PC's order (1 blue, 4 red): what the
// terminal pictures show for the same text colours.
const Rgb XTERM_COLOUR[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xee}, {0x00, 0xcd, 0x00}, {0x00, 0xcd, 0xcd},
    {0xcd, 0x00, 0x00}, {0xcd, 0x00, 0xcd}, {0xcd, 0xcd, 0x00}, {0xe5, 0xe5, 0xe5},
    {0x7f, 0x7f, 0x7f}, {0x5c, 0x5c, 0xff}, {0x00, 0xff, 0x00}, {0x00, 0xff, 0xff},
    {0xff, 0x00, 0x00}, {0xff, 0x00, 0xff}, {0xff, 0xff, 0x00}, {0xff, 0xff, 0xff},
};
enum : uint8_t { BLACK = 0, LIGHTGRAY = 7, YELLOW = 14, WHITE = 15 };

// What palette makes of the four text colours it changes: black shows
// white, light grey and white show black, yellow dark gold (49, 42, 0).
const std::map<uint8_t, Rgb> PALETTE_CHANGES = {
    {BLACK, {0xff, 0xff, 0xff}},
    {LIGHTGRAY, {0x00, 0x00, 0x00}},
    {YELLOW, {0xc6, 0xaa, 0x00}},
    {WHITE, {0x00, 0x00, 0x00}},
};

// ---- Pictures -----------------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> px;
    Rgb at(int x, int y) const { return px[size_t(y * width + x)]; }
};

// A PNG as ImageMagick decodes it, through a binary PPM.
Picture load_png(const std::string& path) {
    if (!file_exists(path)) throw std::runtime_error("no picture " + path);
    std::string cmd = "convert '" + path + "' -depth 8 ppm:-";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + cmd);
    std::string data;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) data.append(buf, n);
    if (pclose(p) != 0) throw std::runtime_error(cmd + " failed");
    std::istringstream head(data);
    std::string magic;
    int maxval;
    Picture pic;
    head >> magic >> pic.width >> pic.height >> maxval;
    if (magic != "P6" || maxval != 255) throw std::runtime_error(path + ": not an 8-bit picture");
    size_t at = size_t(head.tellg()) + 1;
    size_t n = size_t(pic.width * pic.height);
    if (data.size() < at + n * 3) throw std::runtime_error(path + ": cut short");
    pic.px.resize(n);
    for (size_t i = 0; i < n; ++i)
        pic.px[i] = {uint8_t(data[at + i * 3]), uint8_t(data[at + i * 3 + 1]), uint8_t(data[at + i * 3 + 2])};
    return pic;
}

// One kind of picture: the whole picture is the 80x25 text area, each
// cell w by h pixels, the text colours shown as colour[], and the
// installer's dialogue in its own colours.
struct Kind {
    const char* prefix;   // of the file names
    int w, h;
    const Rgb* colour;
    Rgb dialogue_fg, dialogue_bg;
};
// The VGA draws 80-column text in 9x16 cells.  The installer writes in the
// colours it finds, light grey on black after DOSBox starts.
const Kind DOS = {"dos-", 9, 16, PC_COLOUR, PC_COLOUR[LIGHTGRAY], PC_COLOUR[BLACK]};
// xterm with the 10x20 fixed font; the installer writes in the terminal's
// default colours, set to the PC's light grey on black.
const Kind TERMINAL = {"terminal-", 10, 20, XTERM_COLOUR, PC_COLOUR[LIGHTGRAY], PC_COLOUR[BLACK]};
const Kind KINDS[] = {DOS, TERMINAL};

std::set<Rgb> colours_of_cell(const Picture& p, const Kind& k, int row, int col) {
    std::set<Rgb> out;
    for (int y = (row - 1) * k.h; y < row * k.h; ++y)
        for (int x = (col - 1) * k.w; x < col * k.w; ++x) out.insert(p.at(x, y));
    return out;
}

std::vector<Rgb> pixels_of_cell(const Picture& p, const Kind& k, int row, int col) {
    std::vector<Rgb> out;
    for (int y = (row - 1) * k.h; y < row * k.h; ++y)
        for (int x = (col - 1) * k.w; x < col * k.w; ++x) out.push_back(p.at(x, y));
    return out;
}

// The cursor's cell is left out of the checks: a terminal draws its cursor
// there, the DOS pictures do not.
struct Position {
    int row, col;
};
const Position MENU_CURSOR = {19, 1};
const Position INSTALL_CURSOR = {25, 1};

// The installer's finished screen (tests/fixtures/install-finished.txt),
// each row filled out with blanks to 80 characters.
std::vector<std::string> finished_dialogue() {
    std::ifstream in(FIXTURE_DIR "/install-finished.txt");
    if (!in) throw std::runtime_error("no fixture install-finished.txt");
    std::vector<std::string> rows;
    for (std::string l; std::getline(in, l);)
        if (l.empty() || l[0] != '#') rows.push_back(l + std::string(COLUMNS - l.size(), ' '));
    if (rows.size() != ROWS) throw std::runtime_error("install-finished.txt has not 25 rows");
    return rows;
}

// ---- The pictures, made once for all the tests ------------------------------------

class Pictures : public ::testing::Test {
protected:
    static std::string dir() { return BUILD_DIR "/pictures-test"; }
    static std::string path(const Kind& k, const std::string& name) { return dir() + "/" + k.prefix + name + ".png"; }

    static void SetUpTestSuite() {
        std::string cmd = "bash '" SOURCE_DIR "/scripts/pictures.sh' --build '" BUILD_DIR "' --out '" + dir() +
                          "' > '" + dir() + ".log' 2>&1";
        std::filesystem::remove_all(dir());
        made_ = std::system(cmd.c_str()) == 0;
    }

    void SetUp() override { ASSERT_TRUE(made_) << "scripts/pictures.sh failed; see " << dir() << ".log"; }

    static bool made_;
};
bool Pictures::made_ = false;

// ---- Tests ---------------------------------------------------------------------------

TEST_F(Pictures, EachIsAnEightyByTwentyFiveScreenOfItsCells) {
    for (const Kind& k : KINDS)
        for (const char* screen : {"install", "wayfarer", "wayfarer-palette"}) {
            Picture p = load_png(path(k, screen));
            EXPECT_EQ(p.width, COLUMNS * k.w) << k.prefix << screen;
            EXPECT_EQ(p.height, ROWS * k.h) << k.prefix << screen;
        }
}

TEST_F(Pictures, TheMenuShowsTheFixturesColoursAndInkWhereItHasCharacters) {
    ExpectedScreen want = load_screen_fixture(FIXTURE_DIR "/wayfarer.screen");
    for (const Kind& k : KINDS) {
        Picture p = load_png(path(k, "wayfarer"));
        ASSERT_EQ(p.width, COLUMNS * k.w);
        ASSERT_EQ(p.height, ROWS * k.h);
        int wrong = 0;
        for (int r = 1; r <= ROWS; ++r)
            for (int c = 1; c <= COLUMNS; ++c) {
                if (r == MENU_CURSOR.row && c == MENU_CURSOR.col) continue;
                const ExpectedCell& e = want.at(r, c);
                Rgb fg = k.colour[e.attr & 15], bg = k.colour[e.attr >> 4 & 7];
                std::set<Rgb> expected = {bg};
                if (e.ch != ' ') expected.insert(fg);
                std::set<Rgb> seen = colours_of_cell(p, k, r, c);
                if (seen == expected) continue;
                std::string shown;
                // Appended piece by piece: GCC 12 takes " " + name(s), a
                // temporary grown at its front, for an overlapping copy
                // (-Wrestrict) once optimised.
                for (Rgb s : seen) shown.append(" ").append(name(s));
                if (++wrong <= 10)
                    ADD_FAILURE() << k.prefix << "wayfarer: row " << r << " column " << c << " shows" << shown
                                  << ", not " << name(fg) << " on " << name(bg)
                                  << (e.ch == ' ' ? " (a blank)" : "");
            }
        EXPECT_EQ(wrong, 0) << k.prefix << "wayfarer: cells unlike the fixture";
    }
}

TEST_F(Pictures, TheFinishedDialogueShowsItsTexts) {
    std::vector<std::string> rows = finished_dialogue();
    for (const Kind& k : KINDS) {
        Rgb fg = k.dialogue_fg, bg = k.dialogue_bg;
        Picture p = load_png(path(k, "install"));
        ASSERT_EQ(p.width, COLUMNS * k.w);
        ASSERT_EQ(p.height, ROWS * k.h);
        // Ink exactly where a character stands, and the same character
        // always drawn the same: different characters look different.
        std::map<char, std::vector<Rgb>> look;
        std::map<std::vector<Rgb>, char> owner;
        int wrong = 0;
        for (int r = 1; r <= ROWS; ++r)
            for (int c = 1; c <= COLUMNS; ++c) {
                if (r == INSTALL_CURSOR.row && c == INSTALL_CURSOR.col) continue;
                char ch = rows[size_t(r - 1)][size_t(c - 1)];
                std::set<Rgb> expected = {bg};
                if (ch != ' ') expected.insert(fg);
                std::vector<Rgb> pixels = pixels_of_cell(p, k, r, c);
                bool right = std::set<Rgb>(pixels.begin(), pixels.end()) == expected;
                auto [seen, first] = look.emplace(ch, pixels);
                if (!first && seen->second != pixels) right = false;
                auto [o, new_look] = owner.emplace(pixels, ch);
                if (!new_look && o->second != ch) right = false;
                if (!right && ++wrong <= 10)
                    ADD_FAILURE() << k.prefix << "install: row " << r << " column " << c << " does not show '" << ch
                                  << "' in light grey on black as the other cells with it";
            }
        EXPECT_EQ(wrong, 0) << k.prefix << "install: cells unlike the dialogue";
    }
}

TEST_F(Pictures, PaletteChangesOnlyItsFourColoursAndAllOfThem) {
    for (const Kind& k : KINDS) {
        Picture before = load_png(path(k, "wayfarer")), after = load_png(path(k, "wayfarer-palette"));
        ASSERT_EQ(before.width, after.width);
        ASSERT_EQ(before.height, after.height);
        std::map<Rgb, Rgb> changes;
        for (const auto& [colour, now] : PALETTE_CHANGES) changes[k.colour[colour]] = now;
        std::set<Rgb> changed;
        int wrong = 0;
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x) {
                // The cursor's cell may blink.
                if (y / k.h + 1 == MENU_CURSOR.row && x / k.w + 1 == MENU_CURSOR.col) continue;
                Rgb b = before.at(x, y), a = after.at(x, y);
                auto change = changes.find(b);
                Rgb want = change == changes.end() ? b : change->second;
                if (change != changes.end()) changed.insert(b);
                if (a != want && ++wrong <= 10)
                    ADD_FAILURE() << k.prefix << "wayfarer-palette: pixel " << x << "," << y << " (row "
                                  << y / k.h + 1 << ", column " << x / k.w + 1 << ") is " << name(a) << ", was "
                                  << name(b) << ", should be " << name(want);
            }
        EXPECT_EQ(wrong, 0) << k.prefix << "wayfarer-palette: pixels that palette should not have changed so";
        // The menu holds all four colours: each must have changed.
        EXPECT_EQ(changed.size(), changes.size()) << k.prefix << "wayfarer: not all four colours are shown";
    }
}

}  // namespace
