// INSTALL.COM in DOSBox: the files it leaves, byte for byte, against the
// expected files and against the POSIX build run on the same input; its
// screen in text memory; its exit statuses; and the interrupt vectors it
// gives back.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "convert_cases.h"
#include "dosbox.h"
#include "expected_files.h"
#include "support/case_name.h"

namespace {

using dos::Session;

const char NETHACK_CNF[] = "NETHACK.CNF";
const char NET_CNF_BAK[] = "NET-CNF.BAK";
const char NH_BAT[] = "NH.BAT";
// The new files under their own names, until they are swapped in.
const char NETHACK_NEW[] = "NETHACK.NEW";
const char NH_NEW[] = "NH.NEW";

const std::string OLD_CNF = "OPTIONS=time\r\nGRAPHICS=1 2 3\r\nNAME=x\r\n";
const std::string OLDER_BAK = "older\r\n";
const std::string OLD_CNF_CONVERTED =
    expected::converted({"OPTIONS=time", "NAME=x", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"});

enum : uint8_t { KEEP_MODE = 0xFF, MODE_CO80 = 0x03, MODE_MONO80 = 0x07, MODE_VGA_GRAPHICS = 0x13 };
enum { PROMPT_ROW = 17, FIRST_PROGRESS_ROW = 19 };
// The BIOS's Ctrl-Break flag: bit 7 of 0040h:0071h.
enum : unsigned { BIOS_DATA_SEGMENT = 0x40, BIOS_BREAK_FLAG = 0x71, BREAK_FLAG = 0x80 };

// ---- Steps and checks shared by the cases ----------------------------------

// The int 1Bh vector before and after the installer: DOS gives int 23h and
// int 24h back itself, but not int 1Bh.
void run_install(Session& dos, const std::vector<uint16_t>& keys, bool redirected = false) {
    dos.vectors("BEFORE", {dos::VECTOR_CTRL_BREAK});
    dos.keys(keys);
    dos.program(redirected ? "INSTALL > E:\\OUT.TXT" : "INSTALL", "INSTALL");
    dos.screen("INSTALL");
    dos.vectors("AFTER", {dos::VECTOR_CTRL_BREAK});
}

void expect_vectors_restored(const Session& dos) {
    EXPECT_EQ(dos.output("BEFORE.VEC"), dos.output("AFTER.VEC")) << "int 1Bh is not as the installer found it";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The screen shows what the POSIX build's console wrote, row by row from
// the top, in one attribute everywhere.
void expect_screen(const dos::Screen& s, const std::string& posix_text, uint8_t attr) {
    std::vector<std::string> rows = lines_of(posix_text);
    ASSERT_LE(rows.size(), 25u);
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(s.text(r), size_t(r) <= rows.size() ? rows[size_t(r - 1)] : "") << "row " << r;
    int other = 0;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) other += s.attr[r][c] != attr;
    EXPECT_EQ(other, 0) << "cells not in attribute " << std::hex << int(attr) << "h";
}

void expect_runtime_error(const std::string& out, int code) {
    char head[32];
    snprintf(head, sizeof head, "Runtime error %03d at ", code);
    EXPECT_TRUE(std::regex_match(out, std::regex(std::string(head) + "[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"))) << out;
}

// ---- The converter cases ------------------------------------------------------

class InstallConverts : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(InstallConverts, LikeThePosixBuild) {
    const ConvertCase& c = GetParam();
    Session dos("convert");
    dos.put(NETHACK_CNF, c.old_cnf);
    dos.keys({dos::KEY_Y});
    dos.program("INSTALL", "INSTALL");
    dos.run();
    dos::PosixRun posix = dos::run_posix_install({{NETHACK_CNF, c.old_cnf}}, "y");

    EXPECT_EQ(dos.rc("INSTALL"), 0);
    EXPECT_EQ(posix.status, 0);
    std::map<std::string, std::string> want = {
        {NETHACK_CNF, expected::converted(c.new_lines)},
        {NET_CNF_BAK, c.old_cnf},
        {NH_BAT, expected::NH_BAT},
    };
    EXPECT_EQ(dos.files(), want);
    EXPECT_EQ(dos.files(), posix.files);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallConverts, ::testing::ValuesIn(CONVERT_CASES), CaseNamed<&ConvertCase::name>());

// ---- The answer -------------------------------------------------------------------

struct AnswerCase {
    const char* name;
    std::vector<uint16_t> keys;
    std::string posix_keys;   // the same answer typed at the POSIX build
    char echo;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class InstallAnswer : public ::testing::TestWithParam<AnswerCase> {};

// Every key before the last is rejected without a trace; the last one is
// taken, echoed in capitals, and decides.
TEST_P(InstallAnswer, TakesOnlyYOrN) {
    const AnswerCase& a = GetParam();
    Session dos("answer");
    dos.put(NETHACK_CNF, OLD_CNF);
    dos.put(NET_CNF_BAK, OLDER_BAK);
    dos.put(NH_BAT, "old launcher\r\n");
    std::map<std::string, std::string> before = dos.files();
    std::map<std::filesystem::path, std::filesystem::file_time_type> times;
    for (const auto& e : std::filesystem::directory_iterator(dos.c_dir())) times[e.path()] = e.last_write_time();

    dos.vectors("BEFORE", {dos::VECTOR_CTRL_BREAK});
    dos.keys(a.keys);
    dos.program("INSTALL", "INSTALL");
    dos.screen("INSTALL");
    dos.vectors("AFTER", {dos::VECTOR_CTRL_BREAK});
    dos.run();
    dos::PosixRun posix = dos::run_posix_install(before, a.posix_keys);

    EXPECT_EQ(dos.rc("INSTALL"), 0);
    expect_vectors_restored(dos);
    dos::Screen s = dos.screen_dump("INSTALL");
    EXPECT_EQ(s.text(PROMPT_ROW), std::string("Do you wish to continue? [yn] (y) ") + a.echo);
    expect_screen(s, posix.screen_text, s.attr[0][0]);
    if (a.echo == 'Y') {
        EXPECT_EQ(dos.get(NETHACK_CNF), OLD_CNF_CONVERTED);
        EXPECT_EQ(dos.get(NET_CNF_BAK), OLD_CNF);
        EXPECT_EQ(dos.get(NH_BAT), expected::NH_BAT);
    } else {
        EXPECT_EQ(s.text(FIRST_PROGRESS_ROW), "Quitting...");
        EXPECT_EQ(dos.files(), before) << "N touches no file";
        for (const auto& [path, time] : times)
            EXPECT_EQ(std::filesystem::last_write_time(path), time) << path << " was written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InstallAnswer,
    ::testing::Values(
        AnswerCase{"RejectedKeysThenShiftF6",
                   {dos::KEY_ENTER, dos::KEY_A, dos::KEY_Q, dos::KEY_CTRL_C, dos::KEY_F1, dos::KEY_UP,
                    dos::KEY_GREY_UP, dos::KEY_SHIFT_F6},
                   "\ry", 'Y'},
        AnswerCase{"CapitalY", {dos::KEY_CAPITAL_Y}, "Y", 'Y'},
        AnswerCase{"RejectedKeysThenN", {dos::KEY_ENTER, dos::KEY_F1, dos::KEY_N}, "\rn", 'N'}),
    CaseNamed<&AnswerCase::name>());

// ---- The screen it starts on --------------------------------------------------------

struct StartCase {
    const char* name;
    uint8_t mode;            // set before the installer runs (KEEP_MODE: as DOSBox starts)
    int attr_under_cursor;   // -1: as the mode leaves it
    int page;                // the text page on show
    int mode_after;
    uint8_t attr;            // the colours of all the installer's output
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class InstallScreen : public ::testing::TestWithParam<StartCase> {};

TEST_P(InstallScreen, InTheColoursFoundAtTheStart) {
    const StartCase& c = GetParam();
    Session dos("screen");
    dos.put(NETHACK_CNF, OLD_CNF);
    dos.setup(c.mode, c.attr_under_cursor, c.page);
    run_install(dos, {dos::KEY_Y});
    dos.run();
    dos::PosixRun posix = dos::run_posix_install({{NETHACK_CNF, OLD_CNF}}, "y");

    EXPECT_EQ(dos.rc("INSTALL"), 0);
    expect_vectors_restored(dos);
    dos::Screen s = dos.screen_dump("INSTALL");
    EXPECT_EQ(s.mode, c.mode_after);
    expect_screen(s, posix.screen_text, c.attr);
    EXPECT_EQ(s.text(2), "Install for Glyphix version 2.3");
    EXPECT_EQ(s.text(PROMPT_ROW), "Do you wish to continue? [yn] (y) Y");
    EXPECT_EQ(s.text(24), "Instalation complete.");
    EXPECT_EQ(s.row, 25);
    EXPECT_EQ(s.col, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Start, InstallScreen,
    ::testing::Values(
        // Blinking yellow on blue under the cursor: yellow on blue, no blink.
        StartCase{"ColourTextTakesTheCellUnderTheCursor", KEEP_MODE, 0x9E, 0, MODE_CO80, 0x1E},
        // The screen dump reads the page on show, at its own offset.
        StartCase{"TheTextPageOnShowIsUsed", KEEP_MODE, 0x2F, 1, MODE_CO80, 0x2F},
        StartCase{"GraphicsModeBecomesColourText", MODE_VGA_GRAPHICS, -1, 0, MODE_CO80, 0x07},
        // Bright on black, in the monochrome text memory at B000h.
        StartCase{"MonochromeTextIsKept", MODE_MONO80, 0x0F, 0, MODE_MONO80, 0x0F}),
    CaseNamed<&StartCase::name>());

// ---- Early ends ----------------------------------------------------------------

// In the 50-row mode of a VGA (the 8x8 font) with old text on every row,
// the installer keeps the mode and its clear covers all 50 rows.
TEST(Install, In50RowTextTheClearCoversEveryRow) {
    Session dos("tall");
    dos.put(NETHACK_CNF, OLD_CNF);
    dos.helper("TALL", {});
    dos.keys({dos::KEY_Y});
    dos.program("INSTALL", "INSTALL");
    dos.helper("TALL", {1}, "TALL.SCR");
    dos.run();

    enum : uint8_t { OLD_TEXT_ATTR = 0x4E, TALL_ROWS = 50, HEAD = 3 };
    EXPECT_EQ(dos.rc("INSTALL"), 0);
    std::string d = dos.output("TALL.SCR");
    ASSERT_EQ(d.size(), size_t(HEAD + TALL_ROWS * 80 * 2));
    EXPECT_EQ(int(uint8_t(d[0])), int(TALL_ROWS)) << "the mode is kept";
    auto row_text = [&](int r) {
        std::string t;
        for (int c = 0; c < 80; ++c) t += d[size_t(HEAD + ((r - 1) * 80 + c) * 2)];
        return t.substr(0, t.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(row_text(2), "Install for Glyphix version 2.3");
    EXPECT_EQ(row_text(PROMPT_ROW), "Do you wish to continue? [yn] (y) Y");
    EXPECT_EQ(row_text(24), "Instalation complete.");
    for (int r = 25; r <= TALL_ROWS; ++r) EXPECT_EQ(row_text(r), "") << "row " << r << " still holds old text";
    int other = 0;
    for (int i = 0; i < TALL_ROWS * 80; ++i) other += uint8_t(d[size_t(HEAD + i * 2 + 1)]) != OLD_TEXT_ATTR;
    EXPECT_EQ(other, 0) << "every cell in the colours found under the cursor";
    EXPECT_EQ(int(uint8_t(d[1])), 24) << "the cursor on row 25, below the last line";
    EXPECT_EQ(int(uint8_t(d[2])), 0);
}

TEST(Install, WithoutNethackCnfShowsTheErrorAndEndsWith1) {
    Session dos("nocnf");
    run_install(dos, {dos::KEY_Y});
    dos.run();
    dos::PosixRun posix = dos::run_posix_install({}, "y");

    EXPECT_EQ(dos.rc("INSTALL"), 1);
    expect_vectors_restored(dos);
    dos::Screen s = dos.screen_dump("INSTALL");
    expect_screen(s, posix.screen_text, s.attr[0][0]);
    EXPECT_EQ(s.text(FIRST_PROGRESS_ROW), "Error: Can't find NETHACK.CNF.");
    EXPECT_EQ(s.text(FIRST_PROGRESS_ROW + 3), "       the NetHack directory.");
    EXPECT_TRUE(dos.files().empty()) << "nothing is created";
}

// With 10 KiB free, DOS gives the installer a block that ends inside its
// BSS: it says so and ends, having written nothing past that block (the
// canary above it is as HOLD left it) and no file.
TEST(Install, InTooLittleMemorySaysSoAndWritesNothingPastItsBlock) {
    Session dos("lowmem");
    dos.put(NETHACK_CNF, OLD_CNF);
    dos.hold_memory(dos::TEN_KIB_FREE);
    dos.check_canary("BEFORE");
    dos.keys({dos::KEY_Y});
    dos.program("INSTALL > E:\\OUT.TXT", "INSTALL");
    dos.check_canary("AFTER");
    dos.run();

    ASSERT_EQ(dos.rc("BEFORE"), dos::CANARY_INTACT) << "HOLD left no canary";
    EXPECT_EQ(dos.rc("INSTALL"), 8);
    EXPECT_EQ(dos.output("OUT.TXT"), "Not enough memory.\r\n");
    EXPECT_EQ(dos.rc("AFTER"), dos::CANARY_INTACT) << "memory past the installer's block was written";
    EXPECT_EQ(dos.files(), (std::map<std::string, std::string>{{NETHACK_CNF, OLD_CNF}}));
}

// mattrib +r on a FAT image: DOSBox's host folders never show a file as
// read-only.
TEST(Install, ReadOnlyNhBatStopsWithRuntimeError5AfterTheConversion) {
    Session dos("readonly");
    dos.make_image("GAME.IMG", {{NETHACK_CNF, OLD_CNF}, {NH_BAT, "old launcher\r\n"}}, {NH_BAT});
    dos.mount_image("GAME.IMG");
    run_install(dos, {dos::KEY_Y}, true);
    dos.run();

    EXPECT_EQ(dos.rc("INSTALL"), 5);
    expect_vectors_restored(dos);
    expect_runtime_error(dos.output("OUT.TXT"), 5);
    EXPECT_EQ(dos.image_file("GAME.IMG", NETHACK_CNF), OLD_CNF_CONVERTED);
    EXPECT_EQ(dos.image_file("GAME.IMG", NET_CNF_BAK), OLD_CNF);
    EXPECT_EQ(dos.image_file("GAME.IMG", NH_BAT), "old launcher\r\n");
    // Standard output goes to the file; the console still shows everything.
    dos::Screen s = dos.screen_dump("INSTALL");
    EXPECT_EQ(s.text(2), "Install for Glyphix version 2.3");
    EXPECT_EQ(s.text(PROMPT_ROW), "Do you wish to continue? [yn] (y) Y");
    EXPECT_EQ(s.text(22), "Creating the NH.BAT file...");
    EXPECT_EQ(s.text(23), "");
}

// The new configuration needs more than the one cluster left free: DOS
// stores what fits, and the write that stored less stops the program
// before anything old is touched.  Once the filler is deleted, the next
// run converts as ever, a leftover of the failed one in its way or not.
TEST(Install, FullDiskChangesNothingAndTheRunAfterSpaceIsFreedConverts) {
    const long FREE = 512;
    std::string old_cnf;
    for (int i = 0; i < 40; ++i) old_cnf += "NAME=player" + std::to_string(i) + "\r\n";
    std::vector<std::string> kept = lines_of(old_cnf);
    for (std::string& l : kept) l.pop_back();   // the CR
    kept.insert(kept.end(), {"OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"});
    const std::string converted = expected::converted(kept);
    ASSERT_GT(long(converted.size()), FREE);

    Session dos("diskfull");
    dos.make_image("GAME.IMG", {{NETHACK_CNF, old_cnf}, {NET_CNF_BAK, OLDER_BAK}}, {}, FREE);
    dos.mount_image("GAME.IMG");
    run_install(dos, {dos::KEY_Y}, true);
    dos.run();

    EXPECT_EQ(dos.rc("INSTALL"), 101);
    expect_vectors_restored(dos);
    expect_runtime_error(dos.output("OUT.TXT"), 101);
    EXPECT_EQ(dos.image_file("GAME.IMG", NETHACK_CNF), old_cnf) << "nothing old is touched before the new file is whole";
    EXPECT_EQ(dos.image_file("GAME.IMG", NET_CNF_BAK), OLDER_BAK) << "nothing old is touched before the new file is whole";
    EXPECT_FALSE(dos.image_has("GAME.IMG", NH_BAT));

    dos.image_delete("GAME.IMG", "FILLER.BIN");
    dos.mount_image("GAME.IMG");
    run_install(dos, {dos::KEY_Y}, true);
    dos.run();

    EXPECT_EQ(dos.rc("INSTALL"), 0);
    expect_vectors_restored(dos);
    EXPECT_EQ(dos.image_file("GAME.IMG", NETHACK_CNF), converted);
    EXPECT_EQ(dos.image_file("GAME.IMG", NET_CNF_BAK), old_cnf);
    EXPECT_EQ(dos.image_file("GAME.IMG", NH_BAT), expected::NH_BAT);
    for (const char* leftover : {NETHACK_NEW, NH_NEW}) EXPECT_FALSE(dos.image_has("GAME.IMG", leftover)) << leftover;
}

// ---- What DOSBox cannot produce, raised in software ------------------------

// BREAKER raises int 1Bh or int 23h once the installer waits for a key, and
// puts a Y into the keyboard buffer and sets the BIOS's Ctrl-Break flag
// just before.  The break ends the installer; the Y must be gone with it,
// so the next installer reads the N typed for it, and the flag must be
// clear, or a DOS that acts on it (FreeDOS) ends the installer through its
// own Ctrl-C abort.
class InstallBreak : public ::testing::TestWithParam<uint8_t> {};

TEST_P(InstallBreak, EndsWith255AndLeavesTheNextProgramAlone) {
    Session dos("break");
    dos.put(NETHACK_CNF, OLD_CNF);
    dos.helper("BREAKER", {GetParam(), dos::KEY_Y});
    dos.vectors("BEFORE", {dos::VECTOR_CTRL_BREAK});
    dos.program("INSTALL > E:\\OUT.TXT", "INSTALL");
    dos.screen("INSTALL");
    dos.vectors("AFTER", {dos::VECTOR_CTRL_BREAK});
    dos.helper("PEEK", {BIOS_DATA_SEGMENT, BIOS_BREAK_FLAG, 1}, "FLAG.BIN");
    dos.keys({dos::KEY_N});
    dos.program("INSTALL", "NEXT");
    dos.screen("NEXT");
    dos.run();

    EXPECT_EQ(dos.rc("INSTALL"), 255);
    EXPECT_EQ(dos.output("OUT.TXT"), "") << "no run-time error message";
    expect_vectors_restored(dos);
    dos::Screen s = dos.screen_dump("INSTALL");
    EXPECT_EQ(s.text(PROMPT_ROW), "Do you wish to continue? [yn] (y) ^C");
    EXPECT_EQ(s.row, PROMPT_ROW + 1);
    EXPECT_EQ(s.col, 1);
    ASSERT_EQ(dos.output("FLAG.BIN").size(), 1u);
    EXPECT_EQ(uint8_t(dos.output("FLAG.BIN")[0]) & BREAK_FLAG, 0) << "the BIOS's Ctrl-Break flag is left set";

    EXPECT_EQ(dos.rc("NEXT"), 0);
    dos::Screen next = dos.screen_dump("NEXT");
    EXPECT_EQ(next.text(PROMPT_ROW), "Do you wish to continue? [yn] (y) N");
    EXPECT_EQ(next.text(FIRST_PROGRESS_ROW), "Quitting...");
    EXPECT_EQ(dos.files(), (std::map<std::string, std::string>{{NETHACK_CNF, OLD_CNF}}));
}

INSTANTIATE_TEST_SUITE_P(Vectors, InstallBreak, ::testing::Values(dos::VECTOR_CTRL_BREAK, dos::VECTOR_DOS_BREAK),
                         [](const ::testing::TestParamInfo<uint8_t>& info) {
                             return info.param == dos::VECTOR_CTRL_BREAK ? std::string("Int1Bh") : std::string("Int23h");
                         });

// RENBREAK raises int 1Bh or int 23h from inside the nth rename, just
// before DOS does it: the renames of NETHACK.CNF to NET-CNF.BAK and of the
// new configuration to NETHACK.CNF, then that of the new NH.BAT.  The
// installer ends with 255, but before the swap or after it, never between
// its renames: the original is whole in NETHACK.CNF (all as it was) or in
// NET-CNF.BAK (with the whole conversion in NETHACK.CNF).  A clean run then
// does what the POSIX build does with the files found.
struct SwapBreakCase {
    const char* name;
    uint8_t vector;
    uint8_t rename;   // 1 to 3
};

void PrintTo(const SwapBreakCase& c, std::ostream* os) { *os << c.name; }

class InstallSwapBreak : public ::testing::TestWithParam<SwapBreakCase> {};

// What a file that is not there compares as.
const char NO_FILE[] = "(no such file)";

TEST_P(InstallSwapBreak, EndsWith255BeforeOrAfterTheSwapAndTheNextRunConverts) {
    const SwapBreakCase& c = GetParam();
    Session dos("swapbreak");
    dos.put(NETHACK_CNF, OLD_CNF);
    dos.put(NET_CNF_BAK, OLDER_BAK);
    dos.helper("RENBREAK", {c.vector, c.rename});
    run_install(dos, {dos::KEY_Y}, true);
    dos.run();

    EXPECT_EQ(dos.rc("INSTALL"), 255);
    EXPECT_EQ(dos.output("OUT.TXT"), "") << "no run-time error message";
    expect_vectors_restored(dos);
    const std::map<std::string, std::string> broken = dos.files();
    auto held = [&](const char* name) { return broken.count(name) ? broken.at(name) : std::string(NO_FILE); };
    if (held(NET_CNF_BAK) == OLD_CNF) {
        EXPECT_EQ(held(NETHACK_CNF), OLD_CNF_CONVERTED) << "the swap is complete";
    } else {
        EXPECT_EQ(held(NETHACK_CNF), OLD_CNF) << "the original is in neither file";
        EXPECT_EQ(held(NET_CNF_BAK), OLDER_BAK) << "the swap began";
    }
    if (broken.count(NH_BAT)) {
        EXPECT_EQ(held(NH_BAT), expected::NH_BAT) << "NH.BAT is whole";
    }

    run_install(dos, {dos::KEY_Y});
    dos.run();
    dos::PosixRun posix = dos::run_posix_install(broken, "y");

    EXPECT_EQ(dos.rc("INSTALL"), 0);
    EXPECT_EQ(posix.status, 0);
    EXPECT_EQ(dos.has(NET_CNF_BAK) ? dos.get(NET_CNF_BAK) : NO_FILE, held(NETHACK_CNF));
    EXPECT_EQ(dos.files(), posix.files);
    for (const char* leftover : {NETHACK_NEW, NH_NEW}) EXPECT_FALSE(dos.has(leftover)) << leftover;
}

INSTANTIATE_TEST_SUITE_P(
    Renames, InstallSwapBreak,
    ::testing::Values(SwapBreakCase{"Int1BhAtTheBackupRename", dos::VECTOR_CTRL_BREAK, 1},
                      SwapBreakCase{"Int23hAtTheBackupRename", dos::VECTOR_DOS_BREAK, 1},
                      SwapBreakCase{"Int1BhAtTheConfigurationRename", dos::VECTOR_CTRL_BREAK, 2},
                      SwapBreakCase{"Int23hAtTheConfigurationRename", dos::VECTOR_DOS_BREAK, 2},
                      SwapBreakCase{"Int1BhAtTheNhBatRename", dos::VECTOR_CTRL_BREAK, 3},
                      SwapBreakCase{"Int23hAtTheNhBatRename", dos::VECTOR_DOS_BREAK, 3}),
    CaseNamed<&SwapBreakCase::name>());

// DISKERR makes one DOS function meet a device failure the way DOS reports
// one: through the installer's int 24h handler, which must answer "fail".
struct DeviceCase {
    const char* name;
    uint8_t function;
    uint8_t error_number;
    bool new_created;   // the new configuration exists, empty, under its own name
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class InstallDeviceError : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(InstallDeviceError, StopsWith150PlusTheErrorNumber) {
    const DeviceCase& c = GetParam();
    Session dos("device");
    dos.put(NETHACK_CNF, OLD_CNF);
    dos.helper("DISKERR", {c.function, c.error_number});
    run_install(dos, {dos::KEY_Y}, true);
    dos.run();

    int code = 150 + c.error_number;
    EXPECT_EQ(dos.rc("INSTALL"), code);
    expect_runtime_error(dos.output("OUT.TXT"), code);
    std::map<std::string, std::string> want = {{NETHACK_CNF, OLD_CNF}};
    if (c.new_created) want[NETHACK_NEW] = "";
    EXPECT_EQ(dos.files(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, InstallDeviceError,
    ::testing::Values(DeviceCase{"CreateOnADriveNotReady", 0x5B, 2, false},
                      DeviceCase{"WriteOnAWriteProtectedDisk", 0x40, 0, true},
                      DeviceCase{"WriteWithAGeneralFailure", 0x40, 12, true}),
    CaseNamed<&DeviceCase::name>());

}  // namespace
