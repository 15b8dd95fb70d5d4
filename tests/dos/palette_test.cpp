// PALETTE.COM in DOSBox: the VGA DAC read back through its ports.
#include <gtest/gtest.h>

#include <cstring>

#include "dos_expect.h"
#include "dosbox.h"

namespace {

TEST(Palette, LoadsFourEntriesLeavesTheRestAndRepeatsTheSame) {
    dos::Session dos("palette");
    // Both dumps are taken before PALETTE first runs, as the baseline for the later comparisons.
    dos.dac("BEFORE");
    dos.screen("BEFORE");
    dos.command("PALETTE > E:\\OUT.TXT");
    // The exit status has to be saved straight after PALETTE, before another program replaces it;
    // rc("FIRST") reads it below.
    dos.command("call E:\\RC.BAT E:\\FIRST.RC");
    dos.dac("FIRST");
    dos.screen("FIRST");
    // Nothing resets the DAC between the runs, so this one starts from the palette the first left.
    dos.program("PALETTE", "SECOND");
    dos.dac("SECOND");
    dos.run();

    EXPECT_EQ(dos.rc("FIRST"), 0);
    EXPECT_EQ(dos.rc("SECOND"), 0);
    EXPECT_EQ(dos.output("OUT.TXT"), "") << "the palette program prints nothing";
    dos::Dac before = dos.dac_dump("BEFORE"), first = dos.dac_dump("FIRST"), second = dos.dac_dump("SECOND");
    // Both runs are measured against the same BEFORE dump, so a second run that built on the first
    // one's values would show up here.
    dos::expect_palette_loaded(before, first, "first run");
    dos::expect_palette_loaded(before, second, "second run");
    dos::Screen screen_before = dos.screen_dump("BEFORE"), screen_after = dos.screen_dump("FIRST");
    EXPECT_EQ(0, memcmp(screen_before.ch, screen_after.ch, sizeof screen_before.ch)) << "video memory untouched";
    EXPECT_EQ(0, memcmp(screen_before.attr, screen_after.attr, sizeof screen_before.attr)) << "video memory untouched";
}

// The palette program needs far less than 10 KiB: it runs there as
// anywhere, and writes nothing past its block.
TEST(Palette, LoadsTheEntriesIn10KiBOfFreeMemory) {
    dos::Session dos("palette-lowmem");
    dos.hold_memory(dos::TEN_KIB_FREE);
    dos.dac("BEFORE");
    dos.program("PALETTE", "PALETTE");
    dos.dac("AFTER");
    // The check reports through its own exit status, stored under CANARY, and comes after PALETTE
    // so that it sees what the run wrote.
    dos.check_canary("CANARY");
    dos.run();

    EXPECT_EQ(dos.rc("PALETTE"), 0);
    dos::expect_palette_loaded(dos.dac_dump("BEFORE"), dos.dac_dump("AFTER"), "10 KiB free");
    EXPECT_EQ(dos.rc("CANARY"), dos::CANARY_INTACT) << "memory past the palette program's block was written";
}

}  // namespace
