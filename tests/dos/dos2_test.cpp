// The programs on older DOS versions, as far as DOSBox can show them:
// "ver set" makes DOSBox report the version, and for DOS 2 OLDDOS makes
// int 21h answer every function that came after DOS 2 as DOS 2 does (AL=0,
// the flags as they were), since DOSBox itself knows them whatever version
// it reports.
#include <gtest/gtest.h>

#include <cstring>

#include "dos_expect.h"
#include "dosbox.h"
#include "support/case_name.h"

namespace {

using dos::Session;

const char OLD_CNF[] = "OPTIONS=time\r\nGRAPHICS=1 2 3\r\n";
enum : int { EXIT_OLD_DOS = 252 };

void as_dos_2(Session& dos) {
    dos.command("ver set 2 11");
    dos.helper("OLDDOS", {});
}

// INSTALL's version check at its boundary: from DOS 3.0 on it runs as
// usual; on an older DOS it says what it needs before its first step, and
// the screen, the files and the vectors stay as they were, the key typed
// ahead unread.
struct VersionCase {
    const char* name;
    const char* version;   // as "ver set" takes it
    const char* reported;  // as "ver" says it
    bool dos_2;            // int 21h answers as DOS 2 does
    bool accepted;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class DosVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DosVersion, InstallNeedsDos3) {
    const VersionCase& v = GetParam();
    Session dos("version");
    dos.put("NETHACK.CNF", OLD_CNF);
    dos.put("NH.BAT", "old launcher\r\n");
    const std::map<std::string, std::string> before = dos.files();
    if (v.dos_2) as_dos_2(dos);
    else dos.command(std::string("ver set ") + v.version);
    dos.command("ver > E:\\VER.TXT");
    dos.setup(0xFF, 0x4E);
    dos.screen("BEFORE");
    dos.vectors("BEFORE", {dos::VECTOR_CTRL_BREAK, dos::VECTOR_DOS_BREAK});
    dos.keys({dos::KEY_Y});
    dos.program("INSTALL > E:\\OUT.TXT", "INSTALL");
    dos.screen("AFTER");
    dos.vectors("AFTER", {dos::VECTOR_CTRL_BREAK, dos::VECTOR_DOS_BREAK});
    dos.run();

    ASSERT_NE(dos.output("VER.TXT").find(std::string("Reported DOS version ") + v.reported + "."), std::string::npos)
        << dos.output("VER.TXT");
    EXPECT_EQ(dos.output("BEFORE.VEC"), dos.output("AFTER.VEC"));
    const dos::Screen b = dos.screen_dump("BEFORE"), a = dos.screen_dump("AFTER");
    if (v.accepted) {
        const dos::PosixRun posix = dos::run_posix_install(before, "y");
        EXPECT_EQ(dos.rc("INSTALL"), 0);
        EXPECT_EQ(dos.output("OUT.TXT"), "");
        EXPECT_EQ(dos.files(), posix.files) << "converted as the POSIX build converts";
        dos::expect_rows_as_posix(a, posix.screen_text, v.name);
        return;
    }
    EXPECT_EQ(dos.rc("INSTALL"), EXIT_OLD_DOS);
    EXPECT_EQ(dos.output("OUT.TXT"), "Needs DOS 3.0 or later.\r\n");
    EXPECT_EQ(dos.files(), before);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(a.text(r), b.text(r)) << "row " << r;
    EXPECT_EQ(0, memcmp(a.attr, b.attr, sizeof a.attr)) << "INSTALL wrote on the screen";
}

INSTANTIATE_TEST_SUITE_P(Versions, DosVersion,
                         ::testing::Values(VersionCase{"Dos2_11", "2 11", "2.11", true, false},
                                           VersionCase{"Dos3_0", "3 0", "3.00", false, true},
                                           VersionCase{"Dos3_30", "3 30", "3.30", false, true}),
                         CaseNamed<&VersionCase::name>());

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
