// WAYFARER.COM in DOSBox: the role menu in text memory, cell for cell.
#include <gtest/gtest.h>

#include "dosbox.h"
#include "screen_fixture.h"

namespace {

void expect_menu(const dos::Screen& s, const ExpectedScreen& want, const char* run) {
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

TEST(Wayfarer, PaintsTheMenuAndPaintsItAgainTheSame) {
    dos::Session dos("wayfarer");
    dos.program("WAYFARER", "FIRST");
    dos.screen("FIRST");
    dos.program("WAYFARER", "SECOND");
    dos.screen("SECOND");
    dos.run();

    ExpectedScreen want = load_screen_fixture(FIXTURE_DIR "/wayfarer.screen");
    EXPECT_EQ(dos.rc("FIRST"), 0);
    EXPECT_EQ(dos.rc("SECOND"), 0);
    expect_menu(dos.screen_dump("FIRST"), want, "first run");
    expect_menu(dos.screen_dump("SECOND"), want, "second run");
    EXPECT_TRUE(dos.files().empty()) << "the painter writes no file";
}

// The painter needs far less than 10 KiB: it runs there as anywhere, and
// writes nothing past its block.
TEST(Wayfarer, PaintsTheMenuIn10KiBOfFreeMemory) {
    dos::Session dos("wayfarer-lowmem");
    dos.hold_memory(dos::TEN_KIB_FREE);
    dos.program("WAYFARER", "WAYFARER");
    dos.screen("WAYFARER");
    dos.check_canary("CANARY");
    dos.run();

    EXPECT_EQ(dos.rc("WAYFARER"), 0);
    expect_menu(dos.screen_dump("WAYFARER"), load_screen_fixture(FIXTURE_DIR "/wayfarer.screen"), "10 KiB free");
    EXPECT_EQ(dos.rc("CANARY"), dos::CANARY_INTACT) << "memory past the painter's block was written";
}

// From a mode that is not 80-column text, the painter sets 80x25 colour
// text first, as the installer does.
struct ModeCase {
    const char* name;
    uint8_t mode;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class WayfarerFromMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WayfarerFromMode, SetsColourTextAndPaintsTheMenu) {
    dos::Session dos("mode");
    dos.setup(GetParam().mode);
    dos.program("WAYFARER", "WAYFARER");
    dos.screen("WAYFARER");
    dos.run();

    enum { MODE_CO80 = 0x03 };
    EXPECT_EQ(dos.rc("WAYFARER"), 0);
    dos::Screen s = dos.screen_dump("WAYFARER");
    EXPECT_EQ(s.mode, MODE_CO80);
    expect_menu(s, load_screen_fixture(FIXTURE_DIR "/wayfarer.screen"), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Modes, WayfarerFromMode,
                         ::testing::Values(ModeCase{"Text40Columns", 0x01}, ModeCase{"Graphics13h", 0x13}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
