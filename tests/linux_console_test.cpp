// The programs on the real Linux virtual console: the distribution's kernel
// booted in QEMU with the programs, busybox and the terminfo entry for
// TERM=linux in its initramfs.  One boot runs every case in turn, each read
// back from a screendump of the VGA text screen:
//   install   the question, the key typed on the keyboard (sendkey), the
//             report, all in the console's default colours
//   wayfarer  the colour of every cell of the role menu
//   palette   under TERM=dumb the same colours: a dumb terminal is told
//             nothing, even where the device is a Linux console; then
//             the same cells in the new colours
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "screen_fixture.h"
#include "support/linux_vm.h"
#include "support/skip.h"

namespace {

const int BOOT_MS = 120000;   // TCG without KVM on a loaded machine
const int STEP_MS = 60000;

// The Linux console's default palette is the PC's: 6-bit DAC values of the
// 16 text colours, in PC order.
struct Dac6 {
    int r, g, b;
};
const Dac6 PC_COLOURS[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// After palette: colour 0 white, 7 and 15 black, 14 a dark gold.
Dac6 after_palette(int pc) {
    switch (pc) {
    case 0: return {63, 63, 63};
    case 7: return {0, 0, 0};
    case 14: return {49, 42, 0};
    case 15: return {0, 0, 0};
    default: return PC_COLOURS[pc];
    }
}

// QEMU widens a 6-bit DAC value to 8 bits as v << 2, with bit 0 copied
// into the two new bits.
uint32_t qemu8(int v) { return uint32_t(v << 2 | (v & 1) << 1 | (v & 1)); }
uint32_t rgb(Dac6 c) { return qemu8(c.r) << 16 | qemu8(c.g) << 8 | qemu8(c.b); }

std::string hex(int64_t c) {
    char b[16];
    snprintf(b, sizeof b, "%06llx", (long long)c);
    return b;
}

const ExpectedScreen& menu() {
    static const ExpectedScreen s = load_screen_fixture(FIXTURE_DIR "/wayfarer.screen");
    return s;
}

const int CURSOR_ROW = 19, CURSOR_COL = 1;   // where the menu leaves the cursor

// Every cell of the menu in its colours: the background everywhere, the
// foreground in every pixel of a letter or dot.  The cursor's cell is a
// blank whose cursor may be on.  Returns the cells that differ.
int compare_menu(const VgaPicture& pic, Dac6 (*colour)(int)) {
    int bad = 0;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            const ExpectedCell& e = menu().at(r, c);
            uint32_t want_bg = rgb(colour(e.attr >> 4)), want_fg = rgb(colour(e.attr & 15));
            uint32_t bg = pic.background(r, c);
            int64_t fg = 0;
            bool ink = pic.ink(r, c, fg);
            bool blank = e.ch == ' ';
            bool right = bg == want_bg && (blank ? !ink || (r == CURSOR_ROW && c == CURSOR_COL) : ink && fg == want_fg);
            if (!right && ++bad <= 8)
                ADD_FAILURE() << "row " << r << " col " << c << ": background " << hex(bg) << ", ink "
                              << (ink ? hex(fg) : "none") << "; expected " << hex(want_bg) << " and "
                              << (blank ? "no ink" : hex(want_fg));
        }
    return bad;
}

Dac6 default_colours(int pc) { return PC_COLOURS[pc]; }

// Waits until a cell shows a character; the program draws while we look.
bool wait_for_ink(LinuxVm& vm, int row, int col) {
    for (int i = 0; i < STEP_MS / 100; ++i) {
        int64_t c;
        if (vm.screendump().ink(row, col, c)) return true;
        usleep(100000);
    }
    return false;
}

std::string terminfo_linux() {
    for (const char* p : {"/etc/terminfo/l/linux", "/lib/terminfo/l/linux", "/usr/share/terminfo/l/linux"})
        if (access(p, R_OK) == 0) return p;
    return "";
}

// Each program on tty1 as its controlling terminal, a line on the serial
// line after each, and a line from the test before the next.
const char INIT[] = R"(#!/bin/busybox sh
B=/bin/busybox
$B mount -t devtmpfs dev /dev
$B stty -F /dev/ttyS0 -echo
export TERM=linux PATH=/bin
say() { echo "@@ $*" > /dev/ttyS0; }
next() { read -r line < /dev/ttyS0; }
run() { $B setsid -c "$@" < /dev/tty1 > /dev/tty1 2>&1; }
cd /game
say install
run /install
say install-done $?
say files $($B ls /game)
next
run /wayfarer
say wayfarer-done $?
next
run $B env TERM=dumb /palette
say palette-dumb-done $?
next
run /palette
say palette-done $?
next
$B poweroff -f
)";

TEST(LinuxConsole, InstallWayfarerAndPaletteOnTty1) {
    std::string missing = LinuxVm::missing();
    std::string entry = terminfo_linux();
    if (entry.empty()) missing += " ncurses-base (the terminfo entry for linux)";
    if (!missing.empty()) SKIP_OR_FAIL_UNDER_CI("cannot boot the Linux console in QEMU; missing:" << missing);

    LinuxVm vm;
    vm.add_program(INSTALL_BIN, "/install");
    vm.add_program(WAYFARER_BIN, "/wayfarer");
    vm.add_program(PALETTE_BIN, "/palette");
    vm.add_host_file(entry, "/usr/share/terminfo/l/linux", 0644);
    vm.add_file("/game/NETHACK.CNF", "OPTIONS=time\r\nGRAPHICS=1 2 3\r\n");
    vm.boot(INIT);

    {
        SCOPED_TRACE("install");
        vm.wait_line("@@ install", BOOT_MS);
        const int PROMPT_ROW = 17, ECHO_COL = 35, LAST_ROW = 24;
        ASSERT_TRUE(wait_for_ink(vm, PROMPT_ROW, 1)) << "the question never showed";
        vm.sendkey("y");
        EXPECT_EQ(vm.wait_line("@@ install-done ", STEP_MS), "0");
        // The new names take the case of the configuration found.
        EXPECT_EQ(vm.wait_line("@@ files ", STEP_MS), "NET-CNF.BAK NETHACK.CNF NH.BAT");
        VgaPicture pic = vm.screendump();
        int64_t c;
        EXPECT_TRUE(pic.ink(PROMPT_ROW, ECHO_COL, c)) << "the answer's echo";
        EXPECT_TRUE(pic.ink(LAST_ROW, 1, c)) << "the last line of the report";
        uint32_t grey = rgb(PC_COLOURS[7]), black = rgb(PC_COLOURS[0]);
        int other = 0;
        for (int r = 1; r <= 25; ++r)
            for (int col = 1; col <= 80; ++col) {
                bool ink = pic.ink(r, col, c);
                other += pic.background(r, col) != black || (ink && c != grey);
            }
        EXPECT_EQ(other, 0) << "cells not light grey on black, the console's own colours";
    }
    {
        SCOPED_TRACE("wayfarer");
        vm.send_line("go");
        EXPECT_EQ(vm.wait_line("@@ wayfarer-done ", STEP_MS), "0");
        EXPECT_EQ(compare_menu(vm.screendump(), default_colours), 0);
    }
    {
        SCOPED_TRACE("palette under TERM=dumb");
        vm.send_line("go");
        EXPECT_EQ(vm.wait_line("@@ palette-dumb-done ", STEP_MS), "0");
        EXPECT_EQ(compare_menu(vm.screendump(), default_colours), 0);
    }
    {
        SCOPED_TRACE("palette");
        vm.send_line("go");
        EXPECT_EQ(vm.wait_line("@@ palette-done ", STEP_MS), "0");
        EXPECT_EQ(compare_menu(vm.screendump(), after_palette), 0);
    }
    vm.send_line("go");
    EXPECT_TRUE(vm.wait_exit(STEP_MS)) << "the machine did not power off";
}

}  // namespace
