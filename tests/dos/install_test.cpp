// INSTALL.COM in DOSBox: the files it leaves, byte for byte, against the
// expected files and against the POSIX build run on the same input; its
// screen in text memory; its exit statuses; and the interrupt vectors it
// gives back.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include "convert_cases.h"
#include "dos_expect.h"
#include "dosbox.h"
#include "expected_files.h"
#include "support/case_name.h"
#include "support/files.h"

namespace {

using dos::Session;

const char NETHACK_CNF[] = "NETHACK.CNF";
const char NET_CNF_BAK[] = "NET-CNF.BAK";
const char NH_BAT[] = "NH.BAT";
// The new launcher under its own name, until it is swapped in.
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
    dos::expect_rows_as_posix(s, posix_text, "INSTALL");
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

// With 12 KiB free, DOS gives the installer a block that ends inside its
// BSS: it says so and ends, having written nothing past that block (the
// canary above it is as HOLD left it) and no file.
TEST(Install, InTooLittleMemorySaysSoAndWritesNothingPastItsBlock) {
    ASSERT_LT(read_file(DOS_DIST_DIR "/INSTALL.COM").size() + dos::PSP_BYTES, dos::TWELVE_KIB_FREE * dos::PARAGRAPH)
        << "DOS would not even load INSTALL.COM in the memory left";
    Session dos("lowmem");
    dos.put(NETHACK_CNF, OLD_CNF);
    dos.hold_memory(dos::TWELVE_KIB_FREE);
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

// ---- Runs on FAT images ------------------------------------------------------

// mattrib +r on a FAT image: DOSBox's host folders never show a file as
// read-only.  Several images share a DOSBox session, each on a drive of its
// own; each run's status, standard output, screen and int 1Bh vector are
// kept under the tag of its image.
const char IMAGE_DRIVES[] = "DFGHIJKLMNORSTUVWXY";

std::string tag_of(const std::string& image) { return image.substr(0, image.find('.')); }

void install_on_images(Session& dos, const std::vector<std::string>& images) {
    ASSERT_LE(images.size(), sizeof IMAGE_DRIVES - 1) << "a drive for each image";
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string tag = tag_of(images[i]);
        dos.vectors(tag + "B", {dos::VECTOR_CTRL_BREAK});
        dos.mount_image(images[i], IMAGE_DRIVES[i]);
        dos.keys({dos::KEY_Y});
        dos.program("INSTALL > E:\\" + tag + ".OUT", tag);
        dos.screen(tag);
        dos.vectors(tag + "A", {dos::VECTOR_CTRL_BREAK});
        dos.command("c:");
    }
    dos.run();
}

// A run that failed: its status and message, the vectors as it found them,
// and every entry of its image as before, nothing left.
void expect_failed_unchanged(const Session& dos, const std::string& image, int code,
                             const dos::ImageEntries& before) {
    const std::string tag = tag_of(image);
    EXPECT_EQ(dos.rc(tag), code);
    expect_runtime_error(dos.output(tag + ".OUT"), code);
    EXPECT_EQ(dos.output(tag + "B.VEC"), dos.output(tag + "A.VEC")) << "int 1Bh is not as the installer found it";
    EXPECT_EQ(dos.image_entries(image), before) << "a run that fails changes nothing on the disk";
}

bool is_filler(const std::string& name) {
    return name == dos::FILLER_FILE || name.rfind(dos::EMPTY_FILLER_PREFIX, 0) == 0;
}

// A run that installed: the original as backup, the conversion, the
// launcher, and nothing else of the installer's left (a filler may still
// be there); the same as the POSIX build leaves with the files that the
// run found.
void expect_installed(const Session& dos, const std::string& image, const std::string& original,
                      const std::string& converted, const std::map<std::string, std::string>& found) {
    EXPECT_EQ(dos.rc(tag_of(image)), 0) << dos.output(tag_of(image) + ".OUT");
    std::map<std::string, std::string> files;
    for (const auto& [name, bytes] : dos.image_files(image))
        if (!is_filler(name)) files[name] = bytes;
    EXPECT_EQ(files, (std::map<std::string, std::string>{
                         {NETHACK_CNF, converted}, {NET_CNF_BAK, original}, {NH_BAT, expected::NH_BAT}}))
        << "the installed files, and no temporary left";
    dos::PosixRun posix = dos::run_posix_install(found, "y");
    EXPECT_EQ(posix.status, 0);
    EXPECT_EQ(files, posix.files) << "as the POSIX build installs";
}

// The launcher cannot be replaced: the run stops with 5 after "Creating
// the NH.BAT file...", having changed nothing; once the user removes the
// cause, the next run installs.
struct LauncherCase {
    const char* what;
    const char* image;
    std::map<std::string, std::string> files;
    std::vector<std::string> read_only;
    const char* directory;   // made on the image, or nullptr
    std::function<void(Session&, const std::string&)> remove_cause;
};

const std::string OLD_LAUNCHER = "old launcher\r\n";

TEST(Install, ALauncherThatCannotBeReplacedStopsWith5AndChangesNothingAndTheRunAfterInstalls) {
    const LauncherCase CASES[] = {
        {"a read-only NH.BAT", "ROBAT.IMG", {{NETHACK_CNF, OLD_CNF}, {NET_CNF_BAK, OLDER_BAK}, {NH_BAT, OLD_LAUNCHER}},
         {NH_BAT}, nullptr,
         [](Session& dos, const std::string& image) { dos.image_attribute(image, NH_BAT, "-r"); }},
        {"NH.BAT a directory", "DIRBAT.IMG", {{NETHACK_CNF, OLD_CNF}, {NET_CNF_BAK, OLDER_BAK}}, {}, NH_BAT,
         [](Session& dos, const std::string& image) { dos.image_rmdir(image, NH_BAT); }},
        {"a read-only leftover NH.NEW", "RONEW.IMG",
         {{NETHACK_CNF, OLD_CNF}, {NET_CNF_BAK, OLDER_BAK}, {NH_BAT, OLD_LAUNCHER}, {NH_NEW, "@echo"}}, {NH_NEW},
         nullptr, [](Session& dos, const std::string& image) { dos.image_attribute(image, NH_NEW, "-r"); }},
    };
    Session dos("launcher");
    std::vector<std::string> images;
    std::map<std::string, dos::ImageEntries> before;
    for (const LauncherCase& c : CASES) {
        dos.make_image(c.image, c.files, c.read_only);
        if (c.directory) dos.image_mkdir(c.image, c.directory);
        images.push_back(c.image);
        before[c.image] = dos.image_entries(c.image);
    }
    install_on_images(dos, images);

    for (const LauncherCase& c : CASES) {
        SCOPED_TRACE(c.what);
        expect_failed_unchanged(dos, c.image, 5, before[c.image]);
        // Standard output goes to the file; the console still shows everything.
        dos::Screen s = dos.screen_dump(tag_of(c.image));
        EXPECT_EQ(s.text(2), "Install for Glyphix version 2.3");
        EXPECT_EQ(s.text(PROMPT_ROW), "Do you wish to continue? [yn] (y) Y");
        // A leftover is removed before the first new file is made.
        const bool leftover = std::find(c.read_only.begin(), c.read_only.end(), NH_NEW) != c.read_only.end();
        EXPECT_EQ(s.text(leftover ? 19 : 22), leftover ? "Saving NETHACK.CNF to NET-CNF.BAK" : "Creating the NH.BAT file...");
        EXPECT_EQ(s.text(leftover ? 20 : 23), "");
        c.remove_cause(dos, c.image);
    }
    std::map<std::string, std::map<std::string, std::string>> found;
    for (const LauncherCase& c : CASES) found[c.image] = dos.image_files(c.image);
    install_on_images(dos, images);

    for (const LauncherCase& c : CASES) {
        SCOPED_TRACE(c.what + std::string(", once the cause is removed"));
        expect_installed(dos, c.image, OLD_CNF, OLD_CNF_CONVERTED, found[c.image]);
    }
}

// The disk is full at every point of the run.  The free space is stepped a
// cluster at a time from none to what the new configuration and the new
// launcher take, which is all the run needs (the marker is empty): DOS
// stores what fits, and the write that stored less stops the program.  The
// free root directory entries are stepped from none to more than the
// three temporaries take (and DOSBox takes a free entry for each rename,
// before it frees the old one).  Each run that fails changes nothing; once
// the filler is deleted, the next run installs.
//
// Left out: the points where the disk fills up just as a new file takes
// its first cluster (none free; exactly the new configuration's free).
// DOSBox 0.74's FAT layer then gives the empty file a cluster that does
// not exist, its write stores all, and the image is damaged (a COPY onto
// such a disk "succeeds"): the installer cannot see that disk full, and
// no DOS that reports it is here.
struct FullPoint {
    long free_clusters;   // -1: plenty
    int free_entries;     // -1: plenty
};

TEST(Install, AFullDiskAtEveryPointChangesNothingAndTheRunAfterSpaceIsFreedInstalls) {
    const long CLUSTER = 512;
    std::string old_cnf;
    for (int i = 0; i < 100; ++i) old_cnf += "NAME=player" + std::to_string(i) + "\r\n";
    std::vector<std::string> kept = lines_of(old_cnf);
    for (std::string& l : kept) l.pop_back();   // the CR
    kept.insert(kept.end(), {"OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"});
    const std::string converted = expected::converted(kept);
    auto clusters = [&](size_t bytes) { return long((bytes + CLUSTER - 1) / CLUSTER); };
    const long new_config = clusters(converted.size());
    const long needed = new_config + clusters(expected::NH_BAT.size());
    const int TEMPORARIES = 3, ENOUGH_ENTRIES = TEMPORARIES + 1;
    const std::map<std::string, std::string> files = {
        {NETHACK_CNF, old_cnf}, {NET_CNF_BAK, OLDER_BAK}, {NH_BAT, OLD_LAUNCHER}};
    std::vector<FullPoint> points;
    for (long free = 1; free <= needed; ++free)
        if (free != new_config) points.push_back({free, -1});
    for (int free = 0; free <= ENOUGH_ENTRIES; ++free) points.push_back({-1, free});

    Session dos("diskfull");
    std::vector<std::string> images;
    std::map<std::string, dos::ImageEntries> before;
    for (size_t i = 0; i < points.size(); ++i) {
        const std::string image = "FULL" + std::to_string(i) + ".IMG";
        dos.make_image(image, files, {}, points[i].free_clusters * CLUSTER);
        if (points[i].free_entries >= 0) dos.image_fill_directory(image, points[i].free_entries);
        images.push_back(image);
        before[image] = dos.image_entries(image);
    }
    install_on_images(dos, images);

    std::vector<std::string> again;
    std::ostringstream seen;
    for (size_t i = 0; i < points.size(); ++i) {
        const FullPoint& p = points[i];
        const std::string& image = images[i];
        SCOPED_TRACE(p.free_clusters >= 0 ? std::to_string(p.free_clusters) + " clusters free"
                                          : std::to_string(p.free_entries) + " root directory entries free");
        const int rc = dos.rc(tag_of(image));
        seen << (p.free_clusters >= 0 ? std::to_string(p.free_clusters) + " clusters: "
                                      : std::to_string(p.free_entries) + " entries: ")
             << rc << "  ";
        if (p.free_clusters >= 0 && p.free_clusters < needed) {
            EXPECT_EQ(rc, 101) << "disk full";
        }
        if (p.free_entries >= 0 && p.free_entries < TEMPORARIES) {
            EXPECT_NE(rc, 0) << "no entry for a temporary";
        }
        if (rc == 0) {
            expect_installed(dos, image, old_cnf, converted, files);
            continue;
        }
        expect_failed_unchanged(dos, image, rc, before[image]);
        dos.image_delete(image, p.free_clusters >= 0 ? dos::FILLER_FILE : dos::EMPTY_FILLER_PREFIX + std::string("*"));
        again.push_back(image);
    }
    std::cout << "free: first run's status  " << seen.str() << "\n";
    for (size_t i = 0; i < points.size(); ++i) {
        if (points[i].free_clusters == needed || points[i].free_entries == ENOUGH_ENTRIES) {
            EXPECT_EQ(dos.rc(tag_of(images[i])), 0) << "with room enough the run installs";
        }
    }
    install_on_images(dos, again);

    for (const std::string& image : again) {
        SCOPED_TRACE(image + ", once room is made");
        expect_installed(dos, image, old_cnf, converted, files);
    }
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
// before DOS makes it: with an older backup and an old launcher there, the
// swap renames five times (the older backup aside, the old launcher aside,
// the new launcher in, the original to the backup, the new configuration
// in, the commit).  A break before the commit takes the swap back, and the
// installer ends with 255, every file as it was; one inside the commit
// finds the installation done, which ends with 0 in the whole new state.
// Never is anything of the swap's own left.  The next run then installs as the
// POSIX build does with the files found.  Every case runs in one DOSBox
// session, each in a folder of its own; what the broken run left is copied
// aside before the next run.  A break that its own run never reached (a
// swap of fewer renames) stays armed, and breaks a later run instead.
struct SwapBreakCase {
    const char* vector_name;
    uint8_t vector;
    uint8_t rename;   // 1 to 5
};

TEST(Install, ABreakInsideTheSwapTakesItBackOrFindsItDoneAndTheNextRunInstalls) {
    const int RENAMES = 5;
    std::vector<SwapBreakCase> cases;
    for (uint8_t vector : {dos::VECTOR_CTRL_BREAK, dos::VECTOR_DOS_BREAK})
        for (int rename = 1; rename <= RENAMES; ++rename)
            cases.push_back({vector == dos::VECTOR_CTRL_BREAK ? "int 1Bh" : "int 23h", vector, uint8_t(rename)});
    const std::map<std::string, std::string> BEFORE = {
        {NETHACK_CNF, OLD_CNF}, {NET_CNF_BAK, OLDER_BAK}, {NH_BAT, OLD_LAUNCHER}};
    const std::map<std::string, std::string> AFTER = {
        {NETHACK_CNF, OLD_CNF_CONVERTED}, {NET_CNF_BAK, OLD_CNF}, {NH_BAT, expected::NH_BAT}};

    Session dos("swapbreak");
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string n = std::to_string(i + 1), folder = "K" + n;
        std::filesystem::create_directory(dos.c_dir() / folder);
        for (const auto& [name, bytes] : BEFORE) dos.put(folder + "/" + name, bytes);
        dos.command("cd \\" + folder);
        dos.helper("RENBREAK", {cases[i].vector, cases[i].rename});
        dos.vectors("V" + n + "B", {dos::VECTOR_CTRL_BREAK});
        dos.keys({dos::KEY_Y});
        dos.program("INSTALL > E:\\B" + n + ".OUT", "B" + n);
        dos.vectors("V" + n + "A", {dos::VECTOR_CTRL_BREAK});
        dos.command("md E:\\M" + n);
        dos.command("copy *.* E:\\M" + n + " > NUL");
        dos.keys({dos::KEY_Y});
        dos.program("INSTALL > NUL", "N" + n);
        dos.command("cd \\");
    }
    dos.run();

    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        SCOPED_TRACE(std::string(cases[i].vector_name) + " inside rename " + std::to_string(cases[i].rename));
        const bool before_the_commit = cases[i].rename < RENAMES;
        EXPECT_EQ(dos.rc("B" + n), before_the_commit ? 255 : 0);
        EXPECT_EQ(dos.output("B" + n + ".OUT"), "") << "no run-time error message";
        EXPECT_EQ(dos.output("V" + n + "B.VEC"), dos.output("V" + n + "A.VEC")) << "int 1Bh is not as found";
        const std::map<std::string, std::string> broken = dos.outputs("M" + n);
        EXPECT_EQ(broken, before_the_commit ? BEFORE : AFTER) << "the state before the swap, or the whole state after";

        EXPECT_EQ(dos.rc("N" + n), 0);
        const std::map<std::string, std::string> next = dos.files("K" + n);
        dos::PosixRun posix = dos::run_posix_install(broken, "y");
        EXPECT_EQ(posix.status, 0);
        EXPECT_EQ(next, posix.files) << "the next run installs as the POSIX build does";
        EXPECT_EQ(next.at(NET_CNF_BAK), BEFORE.at(NETHACK_CNF)) << "the original is the backup";
    }
}

// DISKERR makes one DOS function meet a device failure the way DOS reports
// one: through the installer's int 24h handler, which must answer "fail".
// The run changes nothing: the new configuration it began is removed.
struct DeviceCase {
    const char* name;
    uint8_t function;
    uint8_t error_number;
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
    EXPECT_EQ(dos.files(), (std::map<std::string, std::string>{{NETHACK_CNF, OLD_CNF}}));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, InstallDeviceError,
    ::testing::Values(DeviceCase{"CreateOnADriveNotReady", 0x5B, 2},
                      DeviceCase{"WriteOnAWriteProtectedDisk", 0x40, 0},
                      DeviceCase{"WriteWithAGeneralFailure", 0x40, 12}),
    CaseNamed<&DeviceCase::name>());

}  // namespace
