// The role menu as wayfarer must leave it (tests/fixtures/wayfarer.screen),
// and a terminal's cells held against it.
#pragma once

#include <gtest/gtest.h>

#include "screen_fixture.h"
#include "support/cp437_glyphs.h"
#include "support/pty.h"

inline const ExpectedScreen& menu() {
    static const ExpectedScreen s = load_screen_fixture(FIXTURE_DIR "/wayfarer.screen");
    return s;
}

// Compares the terminal's cells in the model's area with the expected
// screen; returns the number of cells that differ, the first few of them
// reported as failures.
inline int compare_terminal(const PtySession& t, int rows, int cols) {
    int bad = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const ExpectedCell& e = menu().at(r, c);
            ScreenCellSeen s = t.cell(r, c);
            if (s.ch != e.glyph || s.fg != sgr_index(e.attr & 15) || s.bg != sgr_index(e.attr >> 4)) {
                if (++bad <= 5)
                    ADD_FAILURE() << "row " << r << " col " << c << ": U+" << std::hex << s.ch << " " << std::dec
                                  << s.fg << "/" << s.bg << ", expected U+" << std::hex << e.glyph << " attr "
                                  << int(e.attr);
            }
        }
    return bad;
}
