// The palette in a real xterm, under Xvfb, read back from a picture of the
// terminal: the cells already on the screen take the new colours at once,
// with nothing written after the program, and text in the default colours
// changes as ordinary PC text does.
#include <gtest/gtest.h>

#include <string>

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

TEST(PaletteInXterm, CellsOnTheScreenTakeTheNewColoursAtOnce) {
    TempDir dir;
    std::string draw = "printf '";
    for (const Block& b : BLOCKS) {
        draw += std::string("\\033[") + b.sgr + "m";
        for (int i = 0; i < 4; ++i) draw += b.solid ? "\\342\\226\\210" : " ";
        draw += "\\033[m";
    }
    // The blocks are on the screen before palette starts.
    draw += "\\n'; sleep 0.5; exec " PALETTE_BIN;
    RunOptions o;
    o.cwd = dir.path();
    o.args = {XTERM_SHOT, "-g", "40x4", "-t", "10"};
    for (const Block& b : BLOCKS) o.args.push_back("-w" + centre(1, b.col) + "=" + b.after);
    o.args.insert(o.args.end(), {dir / "shot.png", "/bin/sh", "-c", draw});
    RunResult r = run_detached("/bin/bash", o);
    if (r.status == SHOT_MISSING_PROGRAM) SKIP_OR_FAIL_UNDER_CI("no xterm under Xvfb: " << r.err);
    EXPECT_EQ(r.out, "status 0\n");
    EXPECT_EQ(r.status, 0) << "the new colours never showed: " << r.err;
    for (const Block& b : BLOCKS) EXPECT_EQ(pixel(dir / "shot.png", centre(1, b.col)), b.after) << b.what;
}

}  // namespace
