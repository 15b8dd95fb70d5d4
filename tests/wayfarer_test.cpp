// The role menu: every cell against the expected screen, in the console's
// model and in a real terminal of any size.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "menu_screen.h"
#include "support/files.h"
#include "support/probe.h"
#include "support/pty.h"
#include "support/run.h"

namespace {

const uint8_t CLEAR_ATTR = 0x17;   // light grey on blue

// wayfarer, ended, in a terminal of this size.
std::unique_ptr<PtySession> painted_in(int rows, int cols) {
    PtySession::Options o;
    o.rows = rows;
    o.cols = cols;
    auto t = std::make_unique<PtySession>(WAYFARER_BIN, o);
    EXPECT_EQ(t->wait_exit(), 0);
    return t;
}

TEST(WayfarerModel, EveryCellCursorAndColours) {
    TempDir dir;
    ModelDump d = probe_detached(dir, "painter\nmenu\n");
    int bad = 0;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            const ExpectedCell& e = menu().at(r, c);
            if (d.ch[r - 1][c - 1] != e.ch || d.attr[r - 1][c - 1] != e.attr) {
                if (++bad <= 5)
                    ADD_FAILURE() << "row " << r << " col " << c << ": " << std::hex << int(d.ch[r - 1][c - 1])
                                  << "/" << int(d.attr[r - 1][c - 1]) << ", expected " << int(e.ch) << "/"
                                  << int(e.attr);
            }
        }
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(d.row, 19);
    EXPECT_EQ(d.col, 1);
    EXPECT_EQ(d.textattr, 0x57) << "light grey on magenta are the colours set last";
}

TEST(WayfarerTerminal, PaintsTheMenuAndEndsAtOnce) {
    PtySession t(WAYFARER_BIN, {});
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(compare_terminal(t, 25, 80), 0);
    EXPECT_EQ(t.cursor_row(), 19);
    EXPECT_EQ(t.cursor_col(), 1);
    EXPECT_TRUE(same_modes(t.modes(), t.modes_at_start()));
    EXPECT_EQ(t.pen_fg(), -1) << "colours reset for what runs next";
    EXPECT_EQ(t.pen_bg(), -1);
    EXPECT_EQ(t.output().find("\x1b[?1049"), std::string::npos) << "no alternate screen";
}

TEST(WayfarerTerminal, ASecondRunLeavesTheSameScreen) {
    PtySession t(WAYFARER_BIN, {});
    ASSERT_EQ(t.wait_exit(), 0);
    t.run_again(WAYFARER_BIN);
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(compare_terminal(t, 25, 80), 0);
    EXPECT_EQ(t.cursor_row(), 19);
    EXPECT_EQ(t.cursor_col(), 1);
}

TEST(WayfarerTerminal, OnALargerTerminalTheClearFillsItAll) {
    auto painted = painted_in(30, 100);
    const PtySession& t = *painted;
    EXPECT_EQ(compare_terminal(t, 25, 80), 0) << "the layout stays at the top left";
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 100; ++c) {
            if (r <= 25 && c <= 80) continue;
            ScreenCellSeen s = t.cell(r, c);
            ASSERT_EQ(s.ch, uint32_t(' ')) << r << "," << c;
            ASSERT_EQ(s.bg, sgr_index(CLEAR_ATTR >> 4)) << "blue beyond the menu at " << r << "," << c;
        }
    EXPECT_EQ(t.cursor_row(), 19);
    EXPECT_EQ(t.cursor_col(), 1);
}

TEST(WayfarerTerminal, OnASmallerTerminalNothingWrapsOrScrolls) {
    auto painted = painted_in(20, 60);
    const PtySession& t = *painted;
    EXPECT_EQ(compare_terminal(t, 20, 60), 0) << "what fits is where it belongs";
    EXPECT_EQ(t.cursor_row(), 19);
    EXPECT_EQ(t.cursor_col(), 1);
}

// A terminal without background colour erase: an erase there fills with
// the default background, so the clear must write its colour into every
// cell instead.  GNU screen's own type says so; a type that the terminfo
// database does not know may be such a terminal too.  The terminal is the
// model of one without it.
TEST(WayfarerTerminal, WithoutBackgroundColourEraseNoEraseIsSent) {
    for (const char* term : {"screen", "glyphix-unknown-terminal"})
        for (auto [rows, cols] : {std::pair{25, 80}, std::pair{30, 100}}) {
            PtySession::Options o;
            o.rows = rows;
            o.cols = cols;
            o.term = term;
            o.bce = false;
            PtySession t(WAYFARER_BIN, o);
            ASSERT_EQ(t.wait_exit(), 0);
            for (const char* erase : {"\x1b[2J", "\x1b[J", "\x1b[0J", "\x1b[K", "\x1b[0K", "\x1b[X"})
                EXPECT_EQ(t.output().find(erase), std::string::npos) << term << " " << cols << "x" << rows;
            EXPECT_EQ(compare_terminal(t, 25, 80), 0) << term << " " << cols << "x" << rows;
            for (int r = 1; r <= rows; ++r)
                for (int c = 81; c <= cols; ++c)
                    ASSERT_EQ(t.cell(r, c).bg, sgr_index(CLEAR_ATTR >> 4)) << term << " " << r << "," << c;
        }
}

// A terminal type without colours (vt100): the menu's characters where
// they belong, and no colour sent at all.
TEST(WayfarerTerminal, WithoutColoursOnlyTheCharactersAreSent) {
    PtySession::Options o;
    o.term = "vt100";
    PtySession t(WAYFARER_BIN, o);
    ASSERT_EQ(t.wait_exit(), 0);
    int bad = 0;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            ScreenCellSeen s = t.cell(r, c);
            bad += s.ch != menu().at(r, c).glyph || s.fg != -1 || s.bg != -1;
        }
    EXPECT_EQ(bad, 0) << "cells not in the menu's character, or not in the default colours";
    EXPECT_FALSE(std::regex_search(t.output(), std::regex("\x1b\\[[0-9;]*[1-9][0-9;]*m"))) << "a colour was sent";
    EXPECT_EQ(t.cursor_row(), 19);
    EXPECT_EQ(t.cursor_col(), 1);
}

// Where SGR 90-97 also set bold and a later 30-37 keeps it (the Linux
// console), every normal colour after a bright one must clear the bold
// first.  The output is played on a model of that rule: a character drawn
// with a normal foreground while bold is on would show bright.
TEST(WayfarerTerminal, NoNormalColourIsDrawnBold) {
    PtySession t(WAYFARER_BIN, {});
    ASSERT_EQ(t.wait_exit(), 0);
    const std::string& out = t.output();
    bool bold = false, bright = false;
    int drawn_bold = 0, drawn = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            size_t end = out.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
            ASSERT_NE(end, std::string::npos);
            if (out[end] == 'm') {
                std::string params = out.substr(i + 2, end - i - 2);
                if (params.empty()) params = "0";
                size_t at = 0;
                while (at <= params.size()) {
                    size_t semi = params.find(';', at);
                    if (semi == std::string::npos) semi = params.size();
                    int p = semi > at ? std::stoi(params.substr(at, semi - at)) : 0;
                    if (p == 0) bold = bright = false;
                    else if (p == 1) bold = true;
                    else if (p == 22) bold = false;
                    else if ((p >= 30 && p <= 37) || p == 39) bright = false;
                    else if (p >= 90 && p <= 97) bold = bright = true;
                    at = semi + 1;
                }
            }
            i = end;
        } else if (out[i] == '\x1b') {
            ++i;  // a two-byte sequence (IND)
        } else if (uint8_t(out[i]) >= 0x20 && (uint8_t(out[i]) & 0xC0) != 0x80) {
            ++drawn;
            if (bold && !bright) ++drawn_bold;
        }
    }
    EXPECT_GT(drawn, 13 * 54) << "the box at least";
    EXPECT_EQ(drawn_bold, 0) << "characters in a normal colour drawn while bold is on";
}

// One row of the menu as text, without trailing blanks.
std::string menu_row(int r) {
    std::string row;
    for (int c = 1; c <= 80; ++c) row += utf8(menu().at(r, c).glyph);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

// The menu as plain text: the finished screen of the fixture, row by row
// down to its last row with a character.
std::string plain_menu() {
    int last = 0;
    for (int r = 1; r <= 25; ++r)
        if (!menu_row(r).empty()) last = r;
    std::string text;
    for (int r = 1; r <= last; ++r) text += menu_row(r) + "\n";
    return text;
}

TEST(WayfarerDetached, TextsGoToStandardErrorAsPlainText) {
    TempDir dir;
    RunOptions o;
    o.cwd = dir.path();
    RunResult r = run_detached(WAYFARER_BIN, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, plain_menu());
    EXPECT_TRUE(list_dir(dir.path()).empty()) << "no files written";
}

// A terminal type without cursor addressing gets the same plain text, on
// the terminal, and no control sequence at all; on 25 rows the whole menu
// stays in sight, the title too, each row where it belongs.
TEST(WayfarerTerminal, ADumbTerminalGetsPlainTextThatFitsItsRows) {
    TempDir dir;
    PtySession::Options o;
    o.term = "dumb";
    o.stdout_path = dir / "stdout";
    PtySession t(WAYFARER_BIN, o);
    EXPECT_EQ(t.wait_exit(), 0);
    std::string want;
    for (char ch : plain_menu()) want += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(t.output(), want) << "the line ends become CR LF in the terminal, as for any program";
    EXPECT_EQ(read_file(dir / "stdout"), "");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(t.row_text(r), menu_row(r)) << "row " << r;
    EXPECT_EQ(t.cursor_row(), 19) << "below the menu, where the next program writes";
    EXPECT_EQ(t.cursor_col(), 1);
}

}  // namespace
