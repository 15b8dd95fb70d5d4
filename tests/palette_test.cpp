// The palette program: its 16 port writes and the DAC they leave, on the
// model of the VGA colour hardware, and what it tells a real terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "palette.h"
#include "ports.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/run.h"
#include "support/skip.h"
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

// Where the terminal would show the sequences as text (TERM=dumb), or
// would take only a part of them (GNU screen: STY set, TMUX not), nothing
// is sent; tmux sets TMUX, also when it runs inside GNU screen.
TEST(PaletteTerminal, NothingWhereItWouldShowAsTextOrOnlyInPart) {
    struct Case {
        const char* what;
        std::string term;
        std::vector<std::string> env;
        bool sent;
    };
    const Case cases[] = {
        {"a dumb terminal", "dumb", {}, false},
        {"GNU screen", "screen", {"STY=1234.pts-0.host"}, false},
        {"GNU screen with TERM=xterm", "xterm-256color", {"STY=1234.pts-0.host"}, false},
        {"tmux inside GNU screen", "screen", {"STY=1234.pts-0.host", "TMUX=/tmp/tmux-0/default,1,0"}, true},
        {"tmux", "screen", {"TMUX=/tmp/tmux-0/default,1,0"}, true},
    };
    for (const Case& c : cases) {
        PtySession::Options o;
        o.term = c.term;
        o.env = c.env;
        PtySession t(PALETTE_BIN, o);
        EXPECT_EQ(t.wait_exit(), 0) << c.what;
        if (c.sent) {
            EXPECT_EQ(t.osc(), OSC_SEEN) << c.what;
        } else {
            EXPECT_EQ(t.output(), "") << c.what;
        }
    }
}

// GNU screen itself between palette and the terminal: what reaches the
// terminal outside is the whole change or none of it.  Screen drops OSC 4
// and 10 but passes OSC 11 on, which alone would turn the background white
// under grey text, out of reach of any undo inside the session.
TEST(PaletteTerminal, InsideGnuScreenAllOrNothingReachesTheTerminalOutside) {
    TempDir dir;
    std::string sockets = dir / "sockets";
    mkdir(sockets.c_str(), 0700);  // screen wants its socket folder private
    write_file(dir / "screenrc", "startup_message off\n");
    PtySession::Options o;
    o.cwd = dir.path();
    o.env = {"SCREENDIR=" + sockets, "HOME=" + dir.path(), "SHELL=/bin/sh"};
    o.args = {"-c", dir / "screenrc", "-S", "glyphix-palette-test", "/bin/sh", "-c", "\"$0\"; echo $? > status",
              PALETTE_BIN};
    PtySession t("screen", o);
    int status = t.wait_exit();
    if (status == EXIT_NO_PROGRAM) SKIP_OR_FAIL_UNDER_CI("no GNU screen (Debian: screen)");
    ASSERT_EQ(status, 0) << t.output();
    ASSERT_EQ(read_file(dir / "status"), "0\n") << "palette ran inside screen and ended with 0";
    std::set<std::string> reached;  // the colours the terminal outside was told
    for (const std::string& s : t.osc()) {
        std::string number = s.substr(0, s.find(';'));
        if (number == "4") reached.insert(s.substr(0, s.find(';', 2)));  // 4 and the colour
        else if (number == "10" || number == "11") reached.insert(number);
    }
    const std::set<std::string> all = {"4;0", "4;7", "4;11", "4;15", "10", "11"};
    EXPECT_TRUE(reached.empty() || reached == all) << "the terminal outside was told only a part of the change";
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
