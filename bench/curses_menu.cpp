// The role menu's final screen painted with ncurses, for comparison: the
// same cells in the same colours, as curses sends them.
//
//   curses_menu FIXTURE
#include <curses.h>

#include <map>
#include <utility>

#include "screen_fixture.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    ExpectedScreen screen = load_screen_fixture(argv[1]);
    // Indexed by an attribute's three colour bits, where 1 is blue and 4 is red; curses numbers
    // those two the other way round.
    static const short CURSES_COLOUR[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                           COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    initscr();
    start_color();
    std::map<uint8_t, short> pair_of;
    auto attr_of = [&](uint8_t a) {
        auto it = pair_of.find(a);
        if (it == pair_of.end()) {
            // Pairs count from 1 because curses keeps pair 0 for the default colours. The
            // background's 0x17, white on blue, comes first and gets pair 1.
            short n = short(pair_of.size() + 1);
            init_pair(n, CURSES_COLOUR[a & 7], CURSES_COLOUR[(a >> 4) & 7]);
            it = pair_of.emplace(a, n).first;
        }
        return attr_t(COLOR_PAIR(it->second)) | ((a & 8) ? A_BOLD : A_NORMAL);
    };
    bkgd(attr_of(0x17) | ' ');
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const ExpectedCell& e = screen.cell[r][c];
            cchar_t cc;
            wchar_t wc[2] = {wchar_t(e.glyph), 0};
            // setcchar takes the pair as its own argument, so the colour bits are masked out of
            // the attributes.
            setcchar(&cc, wc, attr_of(e.attr) & ~A_COLOR, PAIR_NUMBER(attr_of(e.attr)), nullptr);
            mvadd_wch(r, c, &cc);
        }
    // Set before refresh, which sends the cells and leaves the cursor here.
    move(18, 0);
    refresh();
    endwin();
    return 0;
}
