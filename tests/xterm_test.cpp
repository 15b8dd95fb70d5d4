// The palette in a real xterm, under Xvfb, read back from a picture of the
// terminal: the cells already on the screen take the new colours at once,
// with nothing written after the program, and text in the default colours
// changes as ordinary PC text does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/run.h"
#include "support/skip.h"

namespace {

const int SHOT_MISSING_PROGRAM = 77;   // xterm_shot.sh: a package is missing
const int CELL_W = 10, CELL_H = 20;    // its default font

// The pixel in the middle of cell (row, col), counted from 1.
std::string centre(int row, int col) {
    return std::to_string(CELL_W * (col - 1) + CELL_W / 2) + "," + std::to_string(CELL_H * (row - 1) + CELL_H / 2);
}

// The colour of one pixel of a picture, as rrggbb.
std::string pixel(const std::string& png, const std::string& at) {
    RunOptions o;
    o.args = {"convert", png, "-format", "%[hex:p{" + at + "}]", "info:"};
    std::string hex = run_detached("/usr/bin/env", o).out.substr(0, 6);
    for (char& ch : hex) ch = char(std::tolower(ch));
    return hex;
}

struct Block {
    int col;             // four cells from here, on row 1
    const char* sgr;     // how the test draws them
    bool solid;          // full blocks in the foreground; else blanks
    const char* after;   // the colour they show once palette has run
    const char* what;
};

// Blanks show background colours, full blocks (U+2588) foreground ones.
const Block BLOCKS[] = {
    {1, "40", false, "ffffff", "colour 0 (black) shows white"},
    {5, "47", false, "000000", "colour 7 (light grey) shows black"},
    {9, "49", false, "ffffff", "the default background follows colour 0"},
    {13, "97", true, "000000", "colour 15 (white) shows black"},
    {17, "93", true, "c6aa00", "colour 11 (yellow) shows dark gold"},
    {21, "39", true, "000000", "the default foreground follows colour 7"},
};

// The shell command that draws the blocks on row 1.
std::string draw_blocks() {
    std::string draw = "printf '";
    for (const Block& b : BLOCKS) {
        draw += std::string("\\033[") + b.sgr + "m";
        for (int i = 0; i < 4; ++i) draw += b.solid ? "\\342\\226\\210" : " ";
        draw += "\\033[m";
    }
    return draw + "\\n'";
}

// A picture of a 40x4 xterm that runs the shell command, taken once every
// pixel of waits holds its colour, or once two pictures in a row are the
// same.
struct Shot {
    RunResult run;
    std::string png;
};
Shot shoot(const TempDir& dir, const std::string& name, const std::string& command,
           const std::vector<std::string>& waits = {}) {
    RunOptions o;
    o.cwd = dir.path();
    o.args = {XTERM_SHOT, "-g", "40x4", "-t", "10"};
    for (const std::string& w : waits) o.args.push_back("-w" + w);
    o.args.insert(o.args.end(), {dir / name, "/bin/sh", "-c", command});
    return {run_detached("/bin/bash", o), dir / name};
}

TEST(PaletteInXterm, CellsOnTheScreenTakeTheNewColoursAtOnce) {
    TempDir dir;
    std::vector<std::string> waits;
    for (const Block& b : BLOCKS) waits.push_back(centre(1, b.col) + "=" + b.after);
    // The blocks are on the screen before palette starts.
    Shot s = shoot(dir, "shot.png", draw_blocks() + "; sleep 0.5; exec " PALETTE_BIN, waits);
    if (s.run.status == SHOT_MISSING_PROGRAM) SKIP_OR_FAIL_UNDER_CI("no xterm under Xvfb: " << s.run.err);
    EXPECT_EQ(s.run.out, "status 0\n");
    EXPECT_EQ(s.run.status, 0) << "the new colours never showed: " << s.run.err;
    for (const Block& b : BLOCKS) EXPECT_EQ(pixel(s.png, centre(1, b.col)), b.after) << b.what;
}

// The command that palette's --help gives for xterm: the indented line
// that sets the colours back with OSC 104.
std::string undo_from_help() {
    std::string help = run_detached(PALETTE_BIN, [] {
                           RunOptions o;
                           o.args = {"--help"};
                           return o;
                       }()).out;
    size_t at = help.find("    printf '\\033]104");
    if (at == std::string::npos) return "";
    size_t end = help.find('\n', at);
    return help.substr(at + 4, end - at - 4);
}

// After the undo, every block shows what it showed before palette ran.
TEST(PaletteInXterm, TheUndoThatHelpGivesBringsBackEveryColour) {
    std::string undo = undo_from_help();
    ASSERT_NE(undo, "") << "palette --help gives no command that sets the colours back";
    TempDir dir;
    Shot before = shoot(dir, "before.png", draw_blocks());
    if (before.run.status == SHOT_MISSING_PROGRAM) SKIP_OR_FAIL_UNDER_CI("no xterm under Xvfb: " << before.run.err);
    ASSERT_EQ(before.run.status, 0) << before.run.err;
    std::vector<std::string> waits;
    for (const Block& b : BLOCKS) waits.push_back(centre(1, b.col) + "=" + pixel(before.png, centre(1, b.col)));
    Shot after = shoot(dir, "after.png", draw_blocks() + "; sleep 0.5; " PALETTE_BIN "; sleep 0.5; " + undo, waits);
    EXPECT_EQ(after.run.out, "status 0\n");
    EXPECT_EQ(after.run.status, 0) << undo << " did not bring back the colours: " << after.run.err;
    for (const Block& b : BLOCKS)
        EXPECT_EQ(pixel(after.png, centre(1, b.col)), pixel(before.png, centre(1, b.col)))
            << "the block drawn with SGR " << b.sgr << " is not as before palette, after " << undo;
}

}  // namespace
