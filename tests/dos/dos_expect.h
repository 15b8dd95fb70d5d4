// What the DOS programs must leave, checked the same way on every DOS the
// tests run them on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dosbox.h"
#include "run_sequences.h"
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

// The 25 rows of a text screen on which the POSIX build's console wrote
// this text from the top, as the screen shows them: a line feed on the
// last row scrolls every row up.
inline std::vector<std::string> screen_rows_of(const std::string& text) {
    enum : size_t { ROWS = 25 };
    std::vector<std::string> rows(1);
    for (char c : text) {
        if (c == '\n') rows.emplace_back();
        else rows.back() += c;
    }
    if (rows.size() > ROWS) rows.erase(rows.begin(), rows.end() - ROWS);
    rows.resize(ROWS);
    return rows;
}

// The screen's text is what the POSIX build's console wrote, row by row.
inline void expect_rows_as_posix(const Screen& s, const std::string& posix_text, const std::string& run) {
    const std::vector<std::string> rows = screen_rows_of(posix_text);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.text(r), rows[size_t(r - 1)]) << run << ": row " << r;
}

// INSTALL's lines after the conversion's, each on the row after the one
// before: the note that the backup is kept, where the run keeps it, then
// the launcher's and the end.
inline void expect_kept_line(const Screen& s, bool kept, const std::string& run) {
    int done = 0;
    for (int r = 1; r <= 25; ++r)
        if (s.text(r) == "Done converting NETHACK.CNF file.") done = r;
    ASSERT_NE(done, 0) << run << ": the conversion's line is not on the screen";
    std::vector<std::string> after = {"Creating the NH.BAT file...", "NH.BAT created.", "Instalation complete."};
    if (kept) after.insert(after.begin(), sequences::KEPT_LINE);
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(s.text(done + 1 + int(i)), after[i]) << run;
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
