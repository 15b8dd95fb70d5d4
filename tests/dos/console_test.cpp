// The DOS console where the programs never take it: scrolling at the
// bottom row.  LINES.COM writes 27 lines from the top, the last two in
// yellow on blue.
#include <gtest/gtest.h>

#include <string>

#include "dosbox.h"

namespace {

enum : uint8_t { GREY_ON_BLACK = 0x07, YELLOW_ON_BLUE = 0x1E };
enum { LINE_LEN = 7 };

// Line 26 is written on a row that came in blank in grey on black; the
// scroll after it brings in a yellow on blue row for line 27, and another.
uint8_t attr_of(int line, int col) {
    if (line == 27) return YELLOW_ON_BLUE;
    if (line == 26) return col <= LINE_LEN ? YELLOW_ON_BLUE : GREY_ON_BLACK;
    return GREY_ON_BLACK;
}

TEST(DosConsole, ScrollsFromRow25InTheColoursOfTheMoment) {
    dos::Session dos("lines");
    dos.program("LINES", "LINES");
    dos.screen("LINES");
    dos.run();

    EXPECT_EQ(dos.rc("LINES"), 0);
    dos::Screen s = dos.screen_dump("LINES");
    // Three scrolls: lines 4 to 27 on rows 1 to 24, row 25 blank.
    for (int r = 1; r <= 24; ++r) {
        int n = r + 3;
        EXPECT_EQ(s.text(r), "line " + std::string(n < 10 ? "0" : "") + std::to_string(n)) << "row " << r;
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.attr[r - 1][c - 1], attr_of(n, c)) << "row " << r << " column " << c;
    }
    EXPECT_EQ(s.text(25), "");
    for (int c = 0; c < 80; ++c) ASSERT_EQ(s.attr[24][c], YELLOW_ON_BLUE) << "row 25 column " << c + 1;
    EXPECT_EQ(s.row, 25);
    EXPECT_EQ(s.col, 1);
}

}  // namespace
