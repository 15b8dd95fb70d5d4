// PALETTE.COM in DOSBox: the VGA DAC read back through its ports.
#include <gtest/gtest.h>

#include <cstring>

#include "dosbox.h"

namespace {

struct NewEntry {
    int index;
    uint8_t rgb[3];
};
const NewEntry NEW_ENTRIES[] = {
    {0, {63, 63, 63}},
    {7, {0, 0, 0}},
    {62, {49, 42, 0}},
    {63, {0, 0, 0}},
};

const NewEntry* new_entry(int index) {
    for (const NewEntry& e : NEW_ENTRIES)
        if (e.index == index) return &e;
    return nullptr;
}

TEST(Palette, LoadsFourEntriesLeavesTheRestAndRepeatsTheSame) {
    dos::Session dos("palette");
    dos.dac("BEFORE");
    dos.screen("BEFORE");
    dos.command("PALETTE > E:\\OUT.TXT");
    dos.command("call E:\\RC.BAT E:\\FIRST.RC");
    dos.dac("FIRST");
    dos.screen("FIRST");
    dos.program("PALETTE", "SECOND");
    dos.dac("SECOND");
    dos.run();

    EXPECT_EQ(dos.rc("FIRST"), 0);
    EXPECT_EQ(dos.rc("SECOND"), 0);
    EXPECT_EQ(dos.output("OUT.TXT"), "") << "the palette program prints nothing";
    dos::Dac before = dos.dac_dump("BEFORE"), first = dos.dac_dump("FIRST"), second = dos.dac_dump("SECOND");
    for (int i = 0; i < 256; ++i) {
        const NewEntry* e = new_entry(i);
        for (int c = 0; c < 3; ++c) {
            uint8_t want = e ? e->rgb[c] : before.rgb[i][c];
            EXPECT_EQ(first.rgb[i][c], want) << "entry " << i << " component " << c;
            EXPECT_EQ(second.rgb[i][c], first.rgb[i][c]) << "entry " << i << " component " << c << " on the second run";
        }
    }
    dos::Screen screen_before = dos.screen_dump("BEFORE"), screen_after = dos.screen_dump("FIRST");
    EXPECT_EQ(0, memcmp(screen_before.ch, screen_after.ch, sizeof screen_before.ch)) << "video memory untouched";
    EXPECT_EQ(0, memcmp(screen_before.attr, screen_after.attr, sizeof screen_before.attr)) << "video memory untouched";
}

}  // namespace
