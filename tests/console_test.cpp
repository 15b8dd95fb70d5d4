// The console: its screen model, and the terminal made to show exactly
// that model whatever the operations and whatever the terminal's size.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "support/cp437_glyphs.h"
#include "support/files.h"
#include "support/probe.h"
#include "support/pty.h"

namespace {

std::string row_of(const ModelDump& d, int row) {
    return std::string(reinterpret_cast<const char*>(d.ch[row - 1]), 80);
}

// The probe in a terminal of that size, on a script written into dir.
std::unique_ptr<PtySession> probe_in_terminal(const TempDir& dir, const std::string& script, int rows = 25,
                                              int cols = 80, const std::string& term = PtySession::Options{}.term,
                                              bool bce = true) {
    write_file(dir / "script", script);
    PtySession::Options o;
    o.cwd = dir.path();
    o.rows = rows;
    o.cols = cols;
    o.term = term;
    o.bce = bce;
    o.args = {"script", "dump"};
    return std::make_unique<PtySession>(PROBE_BIN, o);
}

// ---- The model -------------------------------------------------------------

TEST(ConsoleModel, LineEndOnTheLastRowScrollsTheWholeScreen) {
    TempDir dir;
    std::string script = "painter\nbg 1\nclear\n";
    for (int i = 1; i <= 30; ++i) {
        script += "fg " + std::to_string(i % 16) + "\n";
        if (i == 28) script += "bg 3\n";
        script += "line line " + std::to_string(i) + "\n";
    }
    ModelDump d = probe_detached(dir, script);
    for (int row = 1; row <= 24; ++row) {
        std::string text = "line " + std::to_string(row + 6);
        EXPECT_EQ(row_of(d, row), text + std::string(80 - text.size(), ' ')) << "row " << row;
        EXPECT_EQ(d.attr[row - 1][0], ((row + 6) >= 28 ? 0x30 : 0x10) | ((row + 6) % 16)) << "row " << row;
    }
    EXPECT_EQ(row_of(d, 25), std::string(80, ' '));
    for (int c = 0; c < 80; ++c) EXPECT_EQ(d.attr[24][c], 0x30 | (30 % 16)) << "new row in the current colours";
    EXPECT_EQ(d.row, 25);
    EXPECT_EQ(d.col, 1);
}

TEST(ConsoleModel, NothingWrapsPastColumn80) {
    TempDir dir;
    ModelDump d = probe_detached(dir, "painter\nclear\ngoto 75 3\ntext ABCDEFGHIJ\n");
    EXPECT_EQ(row_of(d, 3).substr(74), "ABCDEF");
    EXPECT_EQ(row_of(d, 4), std::string(80, ' '));
    EXPECT_EQ(d.col, 81);
    EXPECT_EQ(d.row, 3);
}

TEST(ConsoleModel, ColoursAndPositions) {
    TempDir dir;
    ModelDump d = probe_detached(dir,
                                 "painter\nbg 2\nfg 14\nbg 15\nclear\n"  // background 15 keeps to 3 bits: no blink
                                 "goto 81 1\ngoto 0 5\ngoto 3 26\n"       // outside the screen: no move
                                 "text a\ngoto 80 25\ntext \\x00\\xf9\n");
    EXPECT_EQ(d.attr[0][0], 0x7E);
    EXPECT_EQ(d.ch[0][0], 'a');
    EXPECT_EQ(d.ch[24][79], 0x00);
    EXPECT_EQ(d.textattr, 0x7E);
}

TEST(ConsoleModel, ExtendedKeysGiveZeroThenTheScanCode) {
    TempDir dir;
    // From a pipe each byte is a key: byte 0 is an extended key with scan
    // code 0, which no caller accepts.
    ModelDump d = probe_detached(dir, "painter\nkey\nkey\nkey\nkey\n", std::string("y\0\x03", 3));
    EXPECT_EQ(d.keys, (std::vector<uint8_t>{'y', 0, 0, 3}));
}

TEST(ConsoleModel, EndOfKeysIsABreak) {
    TempDir dir;
    write_file(dir / "script", "dialogue\ntext prompt\nkey\nline never\n");
    RunOptions o;
    o.cwd = dir.path();
    o.args = {"script", "dump"};
    RunResult r = run_detached(PROBE_BIN, o);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "prompt^C\n");
    EXPECT_FALSE(file_exists(dir / "dump"));
}

// The probe itself: a slip in a script must fail the test that wrote it.
TEST(ConsoleProbe, ASlipInTheScriptStopsItWithoutADump) {
    for (const char* script : {"paniter\n", "painter\nclaer\n", "painter\ngoto 3\n", "painter\nfg 3 4\n",
                               "painter\nkey y\n", "painter\nfg x\n"}) {
        TempDir dir;
        write_file(dir / "script", script);
        RunOptions o;
        o.cwd = dir.path();
        o.args = {"script", "dump"};
        RunResult r = run_detached(PROBE_BIN, o);
        EXPECT_EQ(r.status, 2) << script;
        EXPECT_FALSE(file_exists(dir / "dump")) << script;
    }
}

TEST(ConsoleKeys, TerminalSequencesReachReadkeyAsTwoCodes) {
    TempDir dir;
    auto term = probe_in_terminal(dir, "dialogue\nkey\nkey\nkey\nkey\nkey\nkey\n");
    PtySession& t = *term;
    t.send("\x1b[17;2~");  // Shift+F6
    t.send("\x1b[A");      // Up
    t.send("\xc3\xa9");    // e acute, 82h in code page 437
    t.send("Y");
    ASSERT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(parse_dump(read_file(dir / "dump")).keys, (std::vector<uint8_t>{0, 0x59, 0, 0x48, 0x82, 'Y'}));
}

// A lone Esc is a key once the wait for the rest of a sequence has run
// out: READKEY returns it by itself, and the text after it appears.
TEST(ConsoleKeys, ALoneEscIsAKeyAfterTheWait) {
    TempDir dir;
    auto term = probe_in_terminal(dir, "dialogue\nkey\ntext after Esc\nkey\n");
    PtySession& t = *term;
    t.send("\x1b");
    ASSERT_TRUE(t.wait_for_text(1, "after Esc")) << "READKEY returned on the Esc alone";
    t.send("y");
    ASSERT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(parse_dump(read_file(dir / "dump")).keys, (std::vector<uint8_t>{0x1B, 'y'}));
}

// ---- The terminal shows the model -------------------------------------------

// A long random run of operations: texts of every byte, every colour,
// positions, line ends that scroll, the odd clear.
std::string random_script(const char* mode, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::ostringstream s;
    s << mode << "\n";
    for (int i = 0; i < 400; ++i) {
        switch (pick(10)) {
        case 0: s << "fg " << pick(16) << "\n"; break;
        case 1: s << "bg " << pick(8) << "\n"; break;
        case 2: s << "goto " << 1 + pick(80) << " " << 1 + pick(25) << "\n"; break;
        case 3: if (pick(8) == 0) s << "clear\n"; break;
        case 4: s << "goto 1 25\n"; [[fallthrough]];
        default: {
            s << (pick(2) ? "line " : "text ");
            int n = pick(3) == 0 ? pick(90) : pick(12);
            for (int k = 0; k < n; ++k) {
                char hex[8];
                snprintf(hex, sizeof hex, "\\x%02x", pick(256));
                s << hex;
            }
            s << "\n";
        }
        }
    }
    return s.str();
}

// A type that the terminfo database does not know: the console cannot
// tell whether it erases in colour.
const char UNKNOWN_TERM[] = "glyphix-unknown-terminal";

struct Size {
    int rows, cols;
    const char* mode;
    const char* term = "xterm-256color";   // "screen": no background colour erase
    bool bce = true;                       // false: the terminal is the model without it
};

void PrintTo(const Size& s, std::ostream* os) {
    *os << s.cols << "x" << s.rows << " " << s.mode << " " << s.term << (s.bce ? "" : " without bce");
}

// Runs a script in a terminal of that size; the terminal must show the
// probe's model cell for cell, with the cursor where the model has it.
void expect_terminal_shows_model(const std::string& script, const Size& size, const std::string& label) {
    TempDir dir;
    auto term = probe_in_terminal(dir, script, size.rows, size.cols, size.term, size.bce);
    PtySession& t = *term;
    ASSERT_EQ(t.wait_exit(), 0) << label;
    ModelDump d = parse_dump(read_file(dir / "dump"));
    bool dialogue = std::string(size.mode) == "dialogue";
    int mismatches = 0;
    // A shorter terminal shows the rows down to the cursor's.
    int top = d.row > size.rows ? d.row - size.rows : 0;
    for (int r = 1; r <= std::min(25, size.rows); ++r) {
        for (int c = 1; c <= std::min(80, size.cols); ++c) {
            ScreenCellSeen seen = t.cell(r, c);
            uint8_t attr = d.attr[top + r - 1][c - 1];
            int fg = attr & 15, bg = attr >> 4;
            int want_fg = dialogue && fg == 7 ? -1 : sgr_index(fg);
            int want_bg = dialogue && bg == 0 ? -1 : sgr_index(bg);
            uint32_t want_ch = cp437_glyph(d.ch[top + r - 1][c - 1]);
            if (seen.ch != want_ch || seen.fg != want_fg || seen.bg != want_bg) {
                if (++mismatches <= 5)
                    ADD_FAILURE() << label << " row " << r << " col " << c << ": shows U+" << std::hex << seen.ch
                                  << " " << std::dec << seen.fg << "/" << seen.bg << ", model U+" << std::hex
                                  << want_ch << " " << std::dec << want_fg << "/" << want_bg;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << label;
    EXPECT_EQ(t.cursor_row(), d.row - top) << label;
    EXPECT_EQ(t.cursor_col(), std::min(d.col, std::min(80, size.cols))) << label;
    EXPECT_EQ(t.pen_fg(), -1) << "colours reset at the end";
    EXPECT_EQ(t.pen_bg(), -1);
}

class TerminalShowsModel : public testing::TestWithParam<Size> {};

TEST_P(TerminalShowsModel, CellForCellAfterRandomOperations) {
    for (unsigned seed = 1; seed <= 3; ++seed)
        expect_terminal_shows_model(random_script(GetParam().mode, seed), GetParam(), "seed " + std::to_string(seed));
}

// Runs of short moves among cells that are mostly right already, in two
// colours of each kind: the renderer has to choose among all its ways of
// moving the cursor (a move right, drawing the cells in between again, a
// carriage return, a line end, a position) again and again.
std::string short_moves_script(const char* mode, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    static const char* const FEW_BYTES[] = {" ", "a", "\\xdb", "\\xb0"};
    std::ostringstream s;
    s << mode << "\n";
    int col = 1, row = 1;  // the model's cursor, followed here to make moves relative to it
    for (int i = 0; i < 1500; ++i) {
        switch (pick(14)) {
        case 0: s << "fg " << (pick(2) ? 7 : 14) << "\n"; break;
        case 1: s << "bg " << pick(2) << "\n"; break;
        case 2: case 3: case 4: {  // a few columns on
            int to = std::min(80, col + 1 + pick(6));
            s << "goto " << to << " " << row << "\n";
            col = to;
            break;
        }
        case 5: s << "goto 1 " << row << "\n"; col = 1; break;
        case 12: case 13: {  // a few columns back
            int to = std::max(1, col - 1 - pick(6));
            s << "goto " << to << " " << row << "\n";
            col = to;
            break;
        }
        case 6:  // the start of the next row
            if (row == 25) break;
            s << "goto 1 " << ++row << "\n";
            col = 1;
            break;
        case 7: {  // anywhere, now and then
            if (pick(4) != 0) break;
            col = 1 + pick(80);
            row = 1 + pick(25);
            s << "goto " << col << " " << row << "\n";
            break;
        }
        case 8:
            s << "line\n";
            row = std::min(25, row + 1);
            col = 1;
            break;
        default: {
            int n = 1 + pick(4);
            s << "text ";
            for (int k = 0; k < n; ++k) s << FEW_BYTES[pick(2) ? 0 : pick(4)];
            s << "\n";
            col = std::min(81, col + n);
        }
        }
    }
    return s.str();
}

TEST_P(TerminalShowsModel, CellForCellAfterShortMovesInFewColours) {
    for (unsigned seed = 1; seed <= 3; ++seed)
        expect_terminal_shows_model(short_moves_script(GetParam().mode, seed), GetParam(),
                                    "seed " + std::to_string(seed));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalShowsModel,
                         testing::Values(Size{25, 80, "painter"}, Size{25, 80, "dialogue"},
                                         Size{30, 100, "painter"}, Size{30, 100, "dialogue"},
                                         Size{20, 60, "painter"}, Size{24, 80, "dialogue"},
                                         Size{30, 100, "painter", "screen", false},
                                         Size{15, 80, "painter", "screen", false},
                                         Size{24, 80, "dialogue", "screen", false},
                                         Size{30, 100, "painter", UNKNOWN_TERM, false},
                                         Size{24, 80, "dialogue", UNKNOWN_TERM, false}),
                         [](const testing::TestParamInfo<Size>& info) {
                             std::string term = info.param.term;
                             for (char& ch : term) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows) + "_" +
                                    info.param.mode + "_" + term + (info.param.bce ? "" : "_without_bce");
                         });

TEST(TerminalScroll, OnATallerTerminalOnlyRows1To25Move) {
    TempDir dir;
    std::string script = "painter\nbg 1\nclear\n";
    for (int i = 1; i <= 27; ++i) script += "line r" + std::to_string(i) + "\n";
    auto term = probe_in_terminal(dir, script, 30);
    PtySession& t = *term;
    ASSERT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(1), "r4");
    EXPECT_EQ(t.row_text(24), "r27");
    EXPECT_EQ(t.row_text(25), "");
    EXPECT_EQ(t.cell(25, 1).bg, sgr_index(1)) << "the new row is blank in the current colours";
    for (int r = 26; r <= 30; ++r) {
        EXPECT_EQ(t.row_text(r), "") << "row " << r << " stays cleared";
        EXPECT_EQ(t.cell(r, 1).bg, sgr_index(1)) << "row " << r;
    }
}

}  // namespace
