// The palette program: its 16 port writes and the DAC they leave, on the
// model of the VGA colour hardware, and what it tells a real terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "palette.h"
#include "ports.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/run.h"
#include "vga_model.h"

// The port layer of this test: every write goes to a model of the VGA.
static VgaModel* vga;
void PrintTo(const PortWrite& w, std::ostream* os) { *os << std::hex << w.port << "h<-" << std::dec << int(w.value); }
void PrintTo(const DacColour& c, std::ostream* os) { *os << int(c.red) << "," << int(c.green) << "," << int(c.blue); }
void port_write(uint16_t port, uint8_t value) { vga->write(port, value); }

namespace {


const std::vector<PortWrite> SIXTEEN_WRITES = {
    {0x3C8, 0},  {0x3C9, 63}, {0x3C9, 63}, {0x3C9, 63}, {0x3C8, 7},  {0x3C9, 0},  {0x3C9, 0}, {0x3C9, 0},
    {0x3C8, 62}, {0x3C9, 49}, {0x3C9, 42}, {0x3C9, 0},  {0x3C8, 63}, {0x3C9, 0},  {0x3C9, 0}, {0x3C9, 0},
};

std::vector<PortWrite> log_of(const VgaModel& m) { return std::vector<PortWrite>(m.log(), m.log() + m.log_count()); }

class Palette : public testing::Test {
protected:
    void SetUp() override { vga = &model_; }
    VgaModel model_;
};

TEST_F(Palette, SixteenWritesInOrder) {
    load_palette();
    EXPECT_EQ(log_of(model_), SIXTEEN_WRITES);
}

TEST_F(Palette, OnlyTheFourEntriesChange) {
    load_palette();
    EXPECT_EQ(model_.entry(0), (DacColour{63, 63, 63}));
    EXPECT_EQ(model_.entry(7), (DacColour{0, 0, 0}));
    EXPECT_EQ(model_.entry(62), (DacColour{49, 42, 0}));
    EXPECT_EQ(model_.entry(63), (DacColour{0, 0, 0}));
    for (int i = 0; i < 256; ++i) {
        if (i == 0 || i == 7 || i == 62 || i == 63) continue;
        EXPECT_EQ(model_.entry(uint8_t(i)), VgaModel::default_entry(uint8_t(i))) << "entry " << i;
    }
}

TEST_F(Palette, TextColoursAsTheScreenShowsThem) {
    load_palette();
    auto colour = [&](int c) { return model_.entry(model_.entry_of_colour(uint8_t(c))); };
    EXPECT_EQ(colour(0), (DacColour{63, 63, 63})) << "black shows white";
    EXPECT_EQ(colour(7), colour(15)) << "light grey and bright white both black";
    EXPECT_EQ(colour(14), (DacColour{49, 42, 0})) << "yellow a dark gold";
    EXPECT_EQ(colour(6), (DacColour{42, 21, 0})) << "brown, on entry 20, unchanged";
}

TEST_F(Palette, RunningTwiceChangesNothingFurther) {
    load_palette();
    VgaModel once = model_;
    load_palette();
    for (int i = 0; i < 256; ++i) EXPECT_EQ(model_.entry(uint8_t(i)), once.entry(uint8_t(i))) << "entry " << i;
    std::vector<PortWrite> twice = SIXTEEN_WRITES;
    twice.insert(twice.end(), SIXTEEN_WRITES.begin(), SIXTEEN_WRITES.end());
    EXPECT_EQ(log_of(model_), twice);
}

// ---- The model's own protocol ------------------------------------------

TEST(VgaModel, DefaultTextPalette) {
    // The 16 text colours of the standard VGA text modes (6-bit values).
    const DacColour want[16] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    };
    VgaModel m;
    for (int c = 0; c < 16; ++c) EXPECT_EQ(m.entry(m.entry_of_colour(uint8_t(c))), want[c]) << "colour " << c;
}

TEST(VgaModel, WriteAddressAdvancesAndValuesKeepSixBits) {
    VgaModel m;
    m.write(0x3C8, 10);
    for (uint8_t v : {1, 2, 3, 0xFF, 0x40, 0x41}) m.write(0x3C9, v);
    EXPECT_EQ(m.entry(10), (DacColour{1, 2, 3}));
    EXPECT_EQ(m.entry(11), (DacColour{63, 0, 1})) << "the address moved on by itself";
}

TEST(VgaModel, AnIndexWriteStartsTheEntryAgain) {
    VgaModel m;
    m.write(0x3C8, 5);
    m.write(0x3C9, 9);
    m.write(0x3C8, 5);
    for (uint8_t v : {1, 2, 3}) m.write(0x3C9, v);
    EXPECT_EQ(m.entry(5), (DacColour{1, 2, 3}));
}

// ---- The real program ---------------------------------------------------

// Each colour index the four entries show, and the default background and
// foreground with entries 0 and 7, as ordinary text on the PC.
const std::vector<std::string> OSC_SEEN = {
    "4;0;rgb:ff/ff/ff", "11;rgb:ff/ff/ff", "4;7;rgb:00/00/00", "10;rgb:00/00/00",
    "4;11;rgb:c6/aa/00", "4;15;rgb:00/00/00",
};

TEST(PaletteTerminal, TellsTheTerminalTheFourNewColours) {
    TempDir dir;
    PtySession::Options o;
    o.stdout_path = dir / "stdout";
    PtySession t(PALETTE_BIN, o);
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.osc(), OSC_SEEN);
    std::string all;
    for (const auto& s : OSC_SEEN) all += "\x1b]" + s + "\x1b\\";
    all += "\x1b[m";
    EXPECT_EQ(t.output(), all) << "the colours, then an SGR 0 that makes the terminal show them; nothing else";
    EXPECT_EQ(read_file(dir / "stdout"), "");
    EXPECT_TRUE(same_modes(t.modes(), t.modes_at_start()));
}

TEST(PaletteTerminal, ASecondRunSendsTheSame) {
    PtySession t(PALETTE_BIN, {});
    ASSERT_EQ(t.wait_exit(), 0);
    t.run_again(PALETTE_BIN);
    EXPECT_EQ(t.wait_exit(), 0);
    std::vector<std::string> twice = OSC_SEEN;
    twice.insert(twice.end(), OSC_SEEN.begin(), OSC_SEEN.end());
    EXPECT_EQ(t.osc(), twice);
}

TEST(PaletteDetached, WithoutATerminalNothingIsSent) {
    TempDir dir;
    for (bool closed : {false, true}) {
        RunOptions o;
        o.cwd = dir.path();
        o.stdin_closed = closed;
        RunResult r = run_detached(PALETTE_BIN, o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
