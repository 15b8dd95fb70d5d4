// What WAYFARER.COM and PALETTE.COM must leave, checked the same way on
// every DOS the tests run them on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "dosbox.h"
#include "screen_fixture.h"

namespace dos {

// The role menu, cell for cell as tests/fixtures/wayfarer.screen has it,
// and the cursor where the painting leaves it.
inline void expect_menu(const Screen& s, const char* run) {
    static const ExpectedScreen want = load_screen_fixture(FIXTURE_DIR "/wayfarer.screen");
    int wrong = 0;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            const ExpectedCell& e = want.at(r, c);
            if (s.ch[r - 1][c - 1] == e.ch && s.attr[r - 1][c - 1] == e.attr) continue;
            if (++wrong <= 10)
                ADD_FAILURE() << run << ": row " << r << " column " << c << " holds " << std::hex
                              << int(s.ch[r - 1][c - 1]) << "h in " << int(s.attr[r - 1][c - 1])
                              << "h, not " << int(e.ch) << "h in " << int(e.attr) << "h";
        }
    EXPECT_EQ(wrong, 0) << run << ": cells that differ from the fixture";
    EXPECT_EQ(s.row, 19) << run;
    EXPECT_EQ(s.col, 1) << run;
}

// The four entries that the palette program loads.
struct NewEntry {
    int index;
    uint8_t rgb[3];
};
inline const NewEntry NEW_ENTRIES[] = {
    {0, {63, 63, 63}},
    {7, {0, 0, 0}},
    {62, {49, 42, 0}},
    {63, {0, 0, 0}},
};

// The four entries changed, every other one as before.
inline void expect_palette_loaded(const Dac& before, const Dac& after, const char* run) {
    for (int i = 0; i < 256; ++i) {
        const NewEntry* e = nullptr;
        for (const NewEntry& n : NEW_ENTRIES)
            if (n.index == i) e = &n;
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(after.rgb[i][c], e ? e->rgb[c] : before.rgb[i][c]) << run << ": entry " << i << " component " << c;
    }
}

}  // namespace dos
