// The programs on DOS 2.x, as far as DOSBox can show it: "ver set 2 11"
// makes DOSBox report DOS 2.11, and OLDDOS makes int 21h answer every
// function that came after DOS 2 as DOS 2 does (AL=0, the flags as they
// were), since DOSBox itself knows them whatever version it reports.
#include <gtest/gtest.h>

#include <cstring>

#include "dos_expect.h"
#include "dosbox.h"

namespace {

using dos::Session;

const char OLD_CNF[] = "OPTIONS=time\r\nGRAPHICS=1 2 3\r\n";
enum : int { EXIT_OLD_DOS = 252 };

void as_dos_2(Session& dos) {
    dos.command("ver set 2 11");
    dos.helper("OLDDOS", {});
}

// INSTALL says what it needs before its first step: the screen, the files
// and the vectors stay as they were, and the key typed ahead stays unread.
TEST(Dos2, InstallSaysItNeedsDos3AndChangesNothing) {
    Session dos("dos2-install");
    dos.put("NETHACK.CNF", OLD_CNF);
    dos.put("NH.BAT", "old launcher\r\n");
    std::map<std::string, std::string> before = dos.files();
    as_dos_2(dos);
    dos.setup(0xFF, 0x4E);
    dos.screen("BEFORE");
    dos.vectors("BEFORE", {dos::VECTOR_CTRL_BREAK, dos::VECTOR_DOS_BREAK});
    dos.keys({dos::KEY_Y});
    dos.program("INSTALL > E:\\OUT.TXT", "INSTALL");
    dos.screen("AFTER");
    dos.vectors("AFTER", {dos::VECTOR_CTRL_BREAK, dos::VECTOR_DOS_BREAK});
    dos.run();

    EXPECT_EQ(dos.rc("INSTALL"), EXIT_OLD_DOS);
    EXPECT_EQ(dos.output("OUT.TXT"), "Needs DOS 3.0 or later.\r\n");
    EXPECT_EQ(dos.files(), before);
    EXPECT_EQ(dos.output("BEFORE.VEC"), dos.output("AFTER.VEC"));
    dos::Screen b = dos.screen_dump("BEFORE"), a = dos.screen_dump("AFTER");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(a.text(r), b.text(r)) << "row " << r;
    EXPECT_EQ(0, memcmp(a.attr, b.attr, sizeof a.attr)) << "INSTALL wrote on the screen";
}

TEST(Dos2, WayfarerAndPaletteWork) {
    Session dos("dos2-painters");
    as_dos_2(dos);
    dos.program("WAYFARER", "WAYFARER");
    dos.screen("WAYFARER");
    dos.dac("BEFORE");
    dos.program("PALETTE", "PALETTE");
    dos.dac("AFTER");
    dos.run();

    EXPECT_EQ(dos.rc("WAYFARER"), 0);
    dos::expect_menu(dos.screen_dump("WAYFARER"), "DOS 2.11");
    EXPECT_EQ(dos.rc("PALETTE"), 0);
    dos::expect_palette_loaded(dos.dac_dump("BEFORE"), dos.dac_dump("AFTER"), "DOS 2.11");
}

}  // namespace
