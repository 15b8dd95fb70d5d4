// WAYFARER.COM in DOSBox: the role menu in text memory, cell for cell.
#include <gtest/gtest.h>

#include "dos_expect.h"
#include "dosbox.h"

namespace {

TEST(Wayfarer, PaintsTheMenuAndPaintsItAgainTheSame) {
    dos::Session dos("wayfarer");
    dos.program("WAYFARER", "FIRST");
    dos.screen("FIRST");
    dos.program("WAYFARER", "SECOND");
    dos.screen("SECOND");
    dos.run();

    EXPECT_EQ(dos.rc("FIRST"), 0);
    EXPECT_EQ(dos.rc("SECOND"), 0);
    dos::expect_menu(dos.screen_dump("FIRST"), "first run");
    dos::expect_menu(dos.screen_dump("SECOND"), "second run");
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
    dos::expect_menu(dos.screen_dump("WAYFARER"), "10 KiB free");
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
    dos::expect_menu(s, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Modes, WayfarerFromMode,
                         ::testing::Values(ModeCase{"Text40Columns", 0x01}, ModeCase{"Graphics13h", 0x13}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
