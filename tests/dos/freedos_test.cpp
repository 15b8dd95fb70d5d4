// The DOS programs on a real DOS kernel: FreeDOS and its shell FreeCOM in
// QEMU, and FreeDOS on an 8086 emulator.  One boot of each runs every case
// from a batch file, which keeps each errorlevel in a file; keys are typed
// when the screen asks for them.  The cases then read what the run left.
//
//   freedos_tests --machine=qemu|8086 --folder=DIR [GoogleTest's options]
//
// Each machine's cases run as one test, in one process, so that the
// machine boots once.  Before any case, the program looks at what the
// machine needs: without a folder (DIR empty) or without a tool the
// machine's cases cannot run, and the program says why and ends with
// SKIP_EXIT_STATUS, which ctest counts as a skip (under CI a failure); a
// folder that is named but lacks files is a failure that names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <utility>

#include "dos_expect.h"
#include "dosbox.h"
#include "expected_files.h"
#include "freedos.h"
#include "fuzz/reference_conversion.h"
#include "run_sequences.h"
#include "support/case_name.h"
#include "support/skip.h"

namespace {

using freedos::Disk;

constexpr auto RUN_LIMIT = std::chrono::seconds(120);
constexpr auto EMULATOR_LIMIT = std::chrono::seconds(60);

const char PROMPT[] = "Do you wish to continue? [yn] (y)";
const char PAUSE[] = "Press any key to continue . . .";
const char OLD_CNF[] = "OPTIONS=time\r\nGRAPHICS=1 2 3\r\nNAME=x\r\n";
const char OLDER_BAK[] = "older\r\n";
const char OLD_NH_BAT[] = "old launcher\r\n";
enum { FIRST_PROGRESS_ROW = 19, DOS_ERROR_NO_MEMORY = 8 };
enum : int { EXIT_OLD_CPU = 253 };

// Ten parameters for NH.BAT: the tenth never reaches the game.
const char NH_PARAMETERS[] = "a b c d e f g h i j";
const char GAME_TAIL[] = " a b c d e f g h i";

std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// The helpers take their numbers in hexadecimal.
std::string hex(unsigned v) {
    char b[12];
    snprintf(b, sizeof b, "%X", v);
    return b;
}

std::string dist(const std::string& name) { return std::string(DOS_DIST_DIR) + "/" + name; }
std::string helper(const std::string& name) { return std::string(DOS_HELPER_DIR) + "/" + name; }

// ---- The boot ------------------------------------------------------------------

const std::map<std::string, std::string> WITH_OLD_FILES = {
    {"NETHACK.CNF", OLD_CNF}, {"NET-CNF.BAK", OLDER_BAK}, {"NH.BAT", OLD_NH_BAT}};

// Each case runs in a folder of its own on C:, named by its tag; its
// errorlevel goes to C:\R\<tag>.RC and its standard output to <tag>.OUT.
std::string run_line(const std::string& program, const std::string& tag) {
    return program + " > C:\\R\\" + tag + ".OUT\r\necho RC=%ERRORLEVEL%>C:\\R\\" + tag + ".RC";
}

std::string in_folder(const std::string& tag, const std::string& program) {
    return "cd \\" + tag + "\r\n" + run_line(program, tag);
}

// Ctrl-Break at INSTALL's question: from the batch itself, and from a
// program that runs INSTALL and reads how it ended; with BREAK on and off.
struct BreakCase {
    const char* tag;
    const char* name;
    bool from_parent;
    bool break_on;
};
const BreakCase BREAK_CASES[] = {
    {"BRKBAT1", "FromABatchWithBreakOn", false, true},
    {"BRKBAT0", "FromABatchWithBreakOff", false, false},
    {"BRKPAR1", "FromAParentProgramWithBreakOn", true, true},
    {"BRKPAR0", "FromAParentProgramWithBreakOff", true, false},
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

using Files = std::map<std::string, std::string>;

// The table of run sequences (tests/run_sequences.h), each row in a folder
// of its own, Q1 to Q9, and what its runs leave in another, Q1R to Q9R (a
// folder of many entries makes every later name slow to make).  Before
// run k of a row the batch makes the user's edit: it deletes the backup,
// or copies in the edited configuration, prepared in C:\QE as <row>E<k>.CNF
// from what the runs before must have left.  Each run has a date of its
// own, 1 January 1990 plus k - 1 days: what a run writes carries it, so a
// run that writes a file it had nothing to change shows.  FOLDER writes
// the folder's entries with the files' bytes after each run, into A<k>.DIR,
// and before the first run and after an edit, into B<k>.DIR; otherwise the
// folder is as the run before left it.  The run's status, output and
// screen go into R<k>.RC, R<k>.OUT and R<k>.SCR.
const char SEQUENCE_EDITS[] = "QE";

std::string sequence_tag(size_t row) { return "Q" + std::to_string(row + 1); }
std::string results_of(size_t row) { return sequence_tag(row) + "R"; }
// A file of the row's results, as C:\<path>.
std::string result(size_t row, const char* what, size_t step, const char* extension) {
    return results_of(row) + "\\" + what + std::to_string(step + 1) + extension;
}
// The names of a run's step of the conversation, <row>R<k>, and of its
// edited configuration, <row>E<k>.
std::string run_name(size_t row, const char* what, size_t step) {
    return sequence_tag(row) + what + std::to_string(step + 1);
}
bool edits_the_configuration(sequences::Edit e) {
    return e != sequences::Edit::None && e != sequences::Edit::DeleteBackup;
}

// Whether FOLDER lists the folder before the run; where it does not, the
// list after the run before stands for it.
bool listed_before(const sequences::Sequence& seq, size_t step) {
    return step == 0 || seq.steps[step].edit != sequences::Edit::None;
}

// The DOS date of a run, and the command that sets it (FreeCOM takes the
// month first).
enum : unsigned { RUNS_YEAR = 1990, RUNS_MONTH = 1 };
uint16_t run_date(size_t step) { return dos::dos_date(RUNS_YEAR, RUNS_MONTH, unsigned(1 + step)); }
std::string run_date_command(size_t step) {
    char line[24];
    snprintf(line, sizeof line, "date %02u-%02u-%u", unsigned(RUNS_MONTH), unsigned(1 + step), unsigned(RUNS_YEAR));
    return line;
}

// The configuration that each run of a row finds, as the runs before it
// must have left it and the user edited it.
std::vector<std::string> configurations_found(const sequences::Sequence& seq) {
    std::vector<std::string> found;
    std::string cnf = seq.original;
    for (const sequences::Step& step : seq.steps) {
        cnf = sequences::edited(step.edit, cnf);
        found.push_back(cnf);
        cnf = reference::converted(cnf);
    }
    return found;
}

std::vector<std::string> sequence_lines() {
    std::vector<std::string> l;
    for (size_t row = 0; row < sequences::SEQUENCES.size(); ++row) {
        const sequences::Sequence& seq = sequences::SEQUENCES[row];
        l.push_back("cd \\" + sequence_tag(row));
        for (size_t k = 0; k < seq.steps.size(); ++k) {
            const sequences::Edit e = seq.steps[k].edit;
            if (e == sequences::Edit::DeleteBackup) l.push_back("del NET-CNF.BAK");
            if (edits_the_configuration(e))
                l.push_back("copy /Y C:\\" + std::string(SEQUENCE_EDITS) + "\\" + run_name(row, "E", k) +
                            ".CNF NETHACK.CNF > NUL");
            l.push_back(run_date_command(k));
            if (listed_before(seq, k)) l.push_back("FOLDER > C:\\" + result(row, "B", k, ".DIR"));
            l.insert(l.end(), {"INSTALL > C:\\" + result(row, "R", k, ".OUT"),
                               "echo RC=%ERRORLEVEL%>C:\\" + result(row, "R", k, ".RC"),
                               "SCREEN > C:\\" + result(row, "R", k, ".SCR"),
                               "FOLDER > C:\\" + result(row, "A", k, ".DIR")});
        }
    }
    return l;
}

// The rows' folders with their files before the first run, and the
// edited configurations.
std::map<std::string, Files> sequence_folders() {
    std::map<std::string, Files> folders;
    for (size_t row = 0; row < sequences::SEQUENCES.size(); ++row) {
        const sequences::Sequence& seq = sequences::SEQUENCES[row];
        folders[results_of(row)];
        Files& first = folders[sequence_tag(row)];
        first["NETHACK.CNF"] = seq.original;
        if (seq.older_backup) first["NET-CNF.BAK"] = *seq.older_backup;
        const std::vector<std::string> found = configurations_found(seq);
        for (size_t k = 0; k < seq.steps.size(); ++k)
            if (edits_the_configuration(seq.steps[k].edit))
                folders[SEQUENCE_EDITS][run_name(row, "E", k) + ".CNF"] = found[k];
    }
    return folders;
}

std::string run_batch() {
    std::vector<std::string> l = {
        "@echo off", "set PATH=C:\\BIN", "mkdir C:\\R",
        // The painter and the palette program.
        in_folder("WAY", "WAYFARER"), "SCREEN > C:\\R\\WAY.SCR",
        "DAC > C:\\R\\PAL0.DAC", in_folder("PAL", "PALETTE"), "DAC > C:\\R\\PAL1.DAC",
        // INSTALL answered Y and N, and Y without NETHACK.CNF.
        in_folder("YES", "INSTALL"), "SCREEN > C:\\R\\YES.SCR",
        in_folder("NO", "INSTALL"), "SCREEN > C:\\R\\NO.SCR",
        in_folder("NOCNF", "INSTALL"), "SCREEN > C:\\R\\NOCNF.SCR",
    };
    const std::vector<std::string> again = sequence_lines();
    l.insert(l.end(), again.begin(), again.end());
    for (const BreakCase& b : BREAK_CASES) {
        l.push_back(b.break_on ? "break on" : "break off");
        l.push_back(in_folder(b.tag, b.from_parent ? "PARENT C:\\BIN\\INSTALL.COM" : "INSTALL"));
    }
    l.insert(l.end(), {
        "break on",
        // NH.BAT as INSTALL wrote it, from the 50-row mode with the palette
        // program's colours: MODE sets 80x25 and the whole DAC again.
        "copy C:\\YES\\NH.BAT C:\\NH > NUL", "TALL", "TALL 1 > C:\\R\\NH0.TAL", "DAC > C:\\R\\NH0.DAC",
        "cd \\NH", std::string("call NH ") + NH_PARAMETERS,
        "TALL 1 > C:\\R\\NH1.TAL", "DAC > C:\\R\\NH1.DAC",
        // NH.BAT again, where neither FNLOAD nor MODE is found: the PATH
        // holds only the game.
        "copy C:\\YES\\NH.BAT C:\\NOFN > NUL", "cd \\NOFN", "set PATH=C:\\NOFN\\GAME", "call NH -v",
        "set PATH=C:\\BIN", "SCREEN > C:\\R\\NOFN.SCR",
        // A write-protected floppy (the boot floppy), and a drive without a
        // disk as the current drive.
        "A:", "cd \\GAME", run_line("INSTALL", "WP"), "C:",
        "B:", run_line("C:\\BIN\\INSTALL", "EMPTY"), "C:", "SCREEN > C:\\R\\EMPTY.SCR",
        // Low memory last: HOLD keeps what it holds until the machine ends.
        "cd \\LOW", "HOLD " + hex(dos::TWELVE_KIB_FREE), run_line("CANARY", "LOW0"),
        run_line("INSTALL", "LOW"), run_line("CANARY", "LOW1"),
        "POWEROFF",
    });
    return crlf(l);
}

// The cases' folders and what is in them before the run.
const std::map<std::string, Files> FOLDERS = {
    {"WAY", {}}, {"PAL", {}},
    {"YES", {{"NETHACK.CNF", OLD_CNF}}}, {"NO", WITH_OLD_FILES}, {"NOCNF", {}},
    {"BRKBAT1", {{"NETHACK.CNF", OLD_CNF}}}, {"BRKBAT0", {{"NETHACK.CNF", OLD_CNF}}},
    {"BRKPAR1", {{"NETHACK.CNF", OLD_CNF}}}, {"BRKPAR0", {{"NETHACK.CNF", OLD_CNF}}},
    {"NH", {}}, {"NOFN", {}}, {"LOW", {{"NETHACK.CNF", OLD_CNF}}},
};

// The keys, in the order that the batch asks for them.
std::vector<freedos::Step> steps() {
    std::vector<freedos::Step> s = {{"YES", PROMPT, "y"}, {"NO", PROMPT, "n"}, {"NOCNF", PROMPT, "y"}};
    for (size_t row = 0; row < sequences::SEQUENCES.size(); ++row)
        for (size_t k = 0; k < sequences::SEQUENCES[row].steps.size(); ++k)
            s.push_back({run_name(row, "R", k), PROMPT, "y"});
    for (const BreakCase& b : BREAK_CASES) s.push_back({b.tag, PROMPT, "ctrl-pause"});
    s.insert(s.end(), {{"PAUSE", PAUSE, "spc"}, {"NOFN", PAUSE, "spc"}, {"WP", PROMPT, "y"}, {"EMPTY", PROMPT, "y"}});
    return s;
}

// What the shell or DOS may ask in between, answered so that the batch
// goes on: FreeCOM after a Ctrl-C abort, its critical-error question, a
// pause that no step expects.
const std::vector<freedos::Question> QUESTIONS = {
    {"(Yes/No/All)", "n"}, {"Abort", "f"}, {"Press any key", "spc"}};

struct FreeDosRun {
    std::string error;                            // why the run did not happen
    freedos::Conversation conversation;
    std::map<std::string, std::string> c_files;   // C: after the run
};

const FreeDosRun& freedos_run() {
    static FreeDosRun run = [] {
        FreeDosRun r;
        static TempDir dir;
        try {
            Disk a = Disk::boot_floppy(dir / "a.img");
            a.put("AUTOEXEC.BAT", crlf({"@echo off", "C:", "C:\\RUN.BAT"}));
            a.put("GAME\\NETHACK.CNF", OLD_CNF);
            Disk c = Disk::hard_disk(dir / "c.img");
            for (const char* p : {"INSTALL.COM", "WAYFARER.COM", "PALETTE.COM"}) c.put_host_file(std::string("BIN\\") + p, dist(p));
            for (const char* h : {"SCREEN.COM", "DAC.COM", "TALL.COM", "HOLD.COM", "CANARY.COM", "PARENT.COM",
                                  "POWEROFF.COM", "FOLDER.COM"})
                c.put_host_file(std::string("BIN\\") + h, helper(h));
            c.put_host_file("BIN\\FNLOAD.COM", helper("TAILS.COM"));
            c.put_host_file("BIN\\NETHACK.COM", helper("TAILS.COM"));
            c.put_host_file("NOFN\\GAME\\NETHACK.COM", helper("TAILS.COM"));
            c.put_host_file("BIN\\MODE.COM", freedos::folder_file("MODE.COM").string());
            for (const std::map<std::string, Files>& folders : {FOLDERS, sequence_folders()})
                for (const auto& [folder, files] : folders) {
                    c.make_folder(folder);
                    for (const auto& [name, bytes] : files) c.put(folder + "\\" + name, bytes);
                }
            c.put("RUN.BAT", run_batch());
            freedos::Machine m(dir.path(), a, c);
            m.boot();
            r.conversation = freedos::converse(m, steps(), QUESTIONS, RUN_LIMIT);
            r.c_files = c.all_files();
        } catch (const std::exception& e) {
            r.error = e.what();
        }
        return r;
    }();
    return run;
}

// What was typed and asked, and the screen.
std::string report(const freedos::Conversation& c) {
    std::string r = "; the keys typed for:";
    for (const std::string& s : c.steps_done) r += " " + s;
    for (const freedos::Asked& a : c.asked) r += "\nasked after " + a.after_step + ": " + a.line;
    return r + "\nthe screen:\n" + c.last_screen;
}

class FreeDos : public ::testing::Test {
protected:
    void SetUp() override {
        const FreeDosRun& r = freedos_run();
        ASSERT_EQ(r.error, "");
        // The screen once: the first case that finds the run cut short.
        static bool shown = false;
        ASSERT_TRUE(r.conversation.ended) << "the machine did not end in time"
                                          << (std::exchange(shown, true) ? "" : report(r.conversation));
    }

    static std::string file(const std::string& path) {
        const auto& f = freedos_run().c_files;
        auto i = f.find(path);
        if (i == f.end()) throw std::runtime_error("no C:\\" + path + " after the run");
        return i->second;
    }
    static int rc(const std::string& tag) { return dos::rc_of(file("R\\" + tag + ".RC"), tag); }
    static std::string out(const std::string& tag) { return file("R\\" + tag + ".OUT"); }
    static dos::Screen screen(const std::string& tag) { return dos::screen_of(file("R\\" + tag + ".SCR"), tag); }
    static dos::Dac dac(const std::string& tag) { return dos::dac_of(file("R\\" + tag + ".DAC"), tag); }
    // The files of a case's folder.
    static std::map<std::string, std::string> folder(const std::string& tag) {
        std::map<std::string, std::string> files;
        for (const auto& [path, bytes] : freedos_run().c_files)
            if (path.rfind(tag + "\\", 0) == 0) files[path.substr(tag.size() + 1)] = bytes;
        return files;
    }
    // What the shell or DOS asked after a step, before the next one.
    static std::vector<std::string> asked_after(const std::string& step) {
        std::vector<std::string> lines;
        for (const freedos::Asked& a : freedos_run().conversation.asked)
            if (a.after_step == step) lines.push_back(a.line);
        return lines;
    }
    static bool step_done(const std::string& step) {
        const auto& done = freedos_run().conversation.steps_done;
        return std::find(done.begin(), done.end(), step) != done.end();
    }
};

void expect_runtime_error(const std::string& out, int code) {
    char head[32];
    snprintf(head, sizeof head, "Runtime error %03d at ", code);
    EXPECT_TRUE(std::regex_match(out, std::regex(std::string(head) + "[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"))) << out;
}

// ---- The painter and the palette program ---------------------------------------------

TEST_F(FreeDos, WayfarerPaintsTheMenuCellForCell) {
    EXPECT_EQ(rc("WAY"), 0);
    dos::expect_menu(screen("WAY"), "FreeDOS");
}

TEST_F(FreeDos, PaletteLoadsFourDacEntries) {
    EXPECT_EQ(rc("PAL"), 0);
    EXPECT_EQ(out("PAL"), "");
    dos::expect_palette_loaded(dac("PAL0"), dac("PAL1"), "FreeDOS");
}

// ---- INSTALL ---------------------------------------------------------------------------

// The same input in DOSBox gives the same files, byte for byte, and the
// same screen.
TEST_F(FreeDos, InstallAnsweredYWritesWhatItWritesInDosbox) {
    dos::Session box("freedos-yes");
    box.put("NETHACK.CNF", OLD_CNF);
    box.keys({dos::KEY_Y});
    box.program("INSTALL", "INSTALL");
    box.screen("INSTALL");
    box.run();

    EXPECT_EQ(rc("YES"), 0);
    EXPECT_EQ(box.rc("INSTALL"), 0);
    EXPECT_EQ(folder("YES"), box.files());
    EXPECT_EQ(folder("YES"), (Files{{"NETHACK.CNF", expected::converted({"OPTIONS=time", "NAME=x", "OPTIONS=rawio",
                                                                          "OPTIONS=bios", "OPTIONS=IBMgraphics"})},
                                    {"NET-CNF.BAK", OLD_CNF},
                                    {"NH.BAT", expected::NH_BAT}}));
    dos::Screen here = screen("YES"), there = box.screen_dump("INSTALL");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(here.text(r), there.text(r)) << "row " << r;
    EXPECT_EQ(here.text(FIRST_PROGRESS_ROW + 5), "Instalation complete.");
}

TEST_F(FreeDos, InstallAnsweredNChangesNothing) {
    EXPECT_EQ(rc("NO"), 0);
    EXPECT_EQ(folder("NO"), WITH_OLD_FILES);
    EXPECT_EQ(screen("NO").text(FIRST_PROGRESS_ROW), "Quitting...");
}

TEST_F(FreeDos, InstallWithoutNethackCnfEndsWith1) {
    EXPECT_EQ(rc("NOCNF"), 1);
    EXPECT_TRUE(folder("NOCNF").empty()) << "nothing is created";
    EXPECT_EQ(screen("NOCNF").text(FIRST_PROGRESS_ROW), "Error: Can't find NETHACK.CNF.");
}

// ---- INSTALL run again and again ---------------------------------------------------------

// An entry as FOLDER wrote it: what DOS's search says of it, and a file's
// bytes.
struct DosEntry {
    uint8_t attributes;
    uint16_t time, date;
    uint32_t size;
    std::string bytes;

    bool operator==(const DosEntry&) const = default;
};
using DosEntries = std::map<std::string, DosEntry>;

void PrintTo(const DosEntry& e, std::ostream* os) {
    char text[64];
    snprintf(text, sizeof text, "attributes %02X, time %04X, date %04X, %u bytes", e.attributes, e.time, e.date,
             unsigned(e.size));
    *os << text << ", hash " << std::hash<std::string>{}(e.bytes);
}

// The entries of FOLDER's list but the folder's own "." and "..".
DosEntries entries_of(const std::string& list, const std::string& what) {
    enum : size_t { ATTRIBUTES, TIME = 1, DATE = 3, SIZE = 5, NAME = 9, ENTRY_BYTES = 22 };
    enum : uint8_t { DIRECTORY = 0x10 };
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(list[at]) | uint8_t(list[at + 1]) << 8); };
    DosEntries entries;
    for (size_t e = 0; e < list.size();) {
        if (list.size() - e < ENTRY_BYTES) throw std::runtime_error(what + " ends inside an entry");
        DosEntry entry = {uint8_t(list[e + ATTRIBUTES]), u16(e + TIME), u16(e + DATE),
                          uint32_t(u16(e + SIZE) | uint32_t(u16(e + SIZE + 2)) << 16), {}};
        const std::string name = list.substr(e + NAME, list.find('\0', e + NAME) - e - NAME);
        e += ENTRY_BYTES;
        if (!(entry.attributes & DIRECTORY)) {
            if (list.size() - e < entry.size) throw std::runtime_error(what + " ends inside the bytes of " + name);
            entry.bytes = list.substr(e, entry.size);
            e += entry.size;
        }
        if (name != "." && name != "..") entries[name] = entry;
    }
    return entries;
}

Files files_of(const DosEntries& entries) {
    Files files;
    for (const auto& [name, entry] : entries) files[name] = entry.bytes;
    return files;
}

// Each case is a row of the table, by its index: the row's folder and tags
// go by it.
class FreeDosRunAgain : public FreeDos, public ::testing::WithParamInterface<size_t> {
protected:
    static DosEntries listed(const std::string& path) { return entries_of(file(path), path); }
};

// The configuration from before the first conversion stays whole in
// NET-CNF.BAK; each run leaves what the POSIX build leaves with the same
// files, and shows what it shows; a run that has nothing to change leaves
// every entry as it was, and any other dates what it writes.
TEST_P(FreeDosRunAgain, KeepsTheOriginalAsTheBackup) {
    const size_t row = GetParam();
    const sequences::Sequence& seq = sequences::SEQUENCES[row];
    const std::vector<std::string> configurations = configurations_found(seq);
    DosEntries before, after;
    for (size_t k = 0; k < seq.steps.size(); ++k) {
        const std::string run = run_name(row, "R", k);
        SCOPED_TRACE("run " + std::to_string(k + 1));
        before = listed_before(seq, k) ? listed(result(row, "B", k, ".DIR")) : after;
        after = listed(result(row, "A", k, ".DIR"));
        const Files found = files_of(before), left = files_of(after);
        ASSERT_TRUE(step_done(run)) << "INSTALL never asked";
        EXPECT_EQ(found.at("NETHACK.CNF"), configurations[k]) << "the configuration as the user left it";
        dos::PosixRun posix = dos::run_posix_install(found, "y");

        const std::string output = file(result(row, "R", k, ".OUT"));
        ASSERT_EQ(dos::rc_of(file(result(row, "R", k, ".RC")), run), 0) << output;
        EXPECT_EQ(output, "");
        EXPECT_EQ(left.at("NH.BAT"), expected::NH_BAT);
        EXPECT_EQ(left, posix.files) << "as the POSIX build leaves the same files";
        dos::expect_rows_as_posix(dos::screen_of(file(result(row, "R", k, ".SCR")), run), posix.screen_text, run);
        if (seq.steps[k].changes_nothing) {
            EXPECT_EQ(after, before) << "nothing to change";
            continue;
        }
        EXPECT_NE(after, before);
        // An entry that is not as it was is one the run wrote, or one that
        // it found, renamed.
        for (const auto& [name, entry] : after) {
            auto was = before.find(name);
            if (was != before.end() && was->second == entry) continue;
            const DosEntry& changed = entry;
            const bool renamed =
                std::any_of(before.begin(), before.end(), [&](const auto& b) { return b.second == changed; });
            EXPECT_TRUE(renamed || entry.date == run_date(k))
                << name << ", " << ::testing::PrintToString(entry) << ": neither found nor dated by the run";
        }
    }
    EXPECT_EQ(after.at("NET-CNF.BAK").bytes, seq.backup_is_last_found ? before.at("NETHACK.CNF").bytes : seq.original);
}

INSTANTIATE_TEST_SUITE_P(Sequences, FreeDosRunAgain, ::testing::Range(size_t(0), sequences::SEQUENCES.size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return case_name(sequences::SEQUENCES[info.param].name);
                         });

// The screens of the table's row that runs twice with no edit between:
// the second says that the backup is kept, after the conversion's line.
TEST_F(FreeDos, InstallSaysWhenItKeepsTheBackup) {
    const auto twice = std::find_if(sequences::SEQUENCES.begin(), sequences::SEQUENCES.end(),
                                    [](const sequences::Sequence& s) { return std::string(s.name) == "run twice"; });
    ASSERT_NE(twice, sequences::SEQUENCES.end()) << "the table has no row that runs twice";
    const size_t row = size_t(twice - sequences::SEQUENCES.begin());
    dos::expect_kept_line(dos::screen_of(file(result(row, "R", 0, ".SCR")), "run 1"), false, "the first run");
    dos::expect_kept_line(dos::screen_of(file(result(row, "R", 1, ".SCR")), "run 2"), true, "the second run");
}

// Ctrl-Break from the keyboard: the BIOS sets its break flag, which the
// kernel acts on at the next int 21h call that it checks unless the
// program cleared it.  INSTALL ends with 255, and neither the shell nor
// DOS's Ctrl-C abort has a word in it.
class FreeDosBreak : public FreeDos, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(FreeDosBreak, AtTheQuestionEndsInstallWith255) {
    const BreakCase& b = GetParam();
    ASSERT_TRUE(step_done(b.tag)) << "INSTALL never asked";
    if (b.from_parent) {
        EXPECT_EQ(rc(b.tag), 0) << "PARENT could not run INSTALL";
        EXPECT_EQ(out(b.tag), "AX=00FF\r\n") << "AH=4Dh: AH 0 (a normal end), AL 255";
    } else {
        EXPECT_EQ(rc(b.tag), 255);
        EXPECT_EQ(out(b.tag), "") << "no run-time error message";
    }
    EXPECT_EQ(asked_after(b.tag), std::vector<std::string>{}) << "the shell asked";
    EXPECT_EQ(folder(b.tag), (Files{{"NETHACK.CNF", OLD_CNF}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, FreeDosBreak, ::testing::ValuesIn(BREAK_CASES), CaseNamed<&BreakCase::name>());

// ---- NH.BAT ------------------------------------------------------------------------------

// FreeCOM runs NH.BAT as INSTALL wrote it: FNLOAD and NETHACK are stand-ins
// that note how they were started, PAUSE waits for the key typed, and
// FreeDOS MODE sets 80x25 colour text with the standard DAC again.
TEST_F(FreeDos, NhBatRunsTheLoaderTheGameWithNineParametersPauseAndMode) {
    EXPECT_EQ(folder("NH").at("TAILS.TXT"), std::string("C:\\BIN\\FNLOAD.COM|\r\nC:\\BIN\\NETHACK.COM|") + GAME_TAIL + "\r\n");
    EXPECT_TRUE(step_done("PAUSE")) << "pause did not wait for a key";
    EXPECT_EQ(asked_after("PAUSE"), std::vector<std::string>{});
    enum { TALL_ROWS = 50 };
    ASSERT_FALSE(file("R\\NH0.TAL").empty());
    ASSERT_FALSE(file("R\\NH1.TAL").empty());
    EXPECT_EQ(int(uint8_t(file("R\\NH0.TAL")[0])), int(TALL_ROWS)) << "the rows before";
    EXPECT_EQ(int(uint8_t(file("R\\NH1.TAL")[0])), 25) << "mode co80 sets 25 rows";
    dos::Dac standard = dac("PAL0"), before = dac("NH0"), after = dac("NH1");
    EXPECT_NE(std::memcmp(before.rgb, standard.rgb, sizeof before.rgb), 0) << "the palette program's colours before";
    EXPECT_EQ(std::memcmp(after.rgb, standard.rgb, sizeof after.rgb), 0) << "mode co80 loads the standard DAC";
}

// Without the character set's loader FreeCOM says that it finds no FNLOAD
// and goes on: the game starts without the character set.
// FreeCOM hands the game the blanks between the eight empty parameters.
TEST_F(FreeDos, NhBatWithoutFnloadSaysSoAndStartsTheGame) {
    enum { EMPTY_PARAMETERS = 8 };
    EXPECT_EQ(folder("NOFN").at("TAILS.TXT"),
              "C:\\NOFN\\GAME\\NETHACK.COM| -v" + std::string(EMPTY_PARAMETERS, ' ') + "\r\n");
    EXPECT_TRUE(step_done("NOFN")) << "NH.BAT did not come to its pause";
    dos::Screen s = screen("NOFN");
    int said = 0;
    for (int r = 1; r <= 25; ++r) said += s.text(r) == "Bad command or filename - \"FNLOAD\".";
    EXPECT_EQ(said, 1) << "FreeCOM does not say that FNLOAD is missing";
}

// ---- Floppies and memory -------------------------------------------------------------------

TEST_F(FreeDos, InstallOnAWriteProtectedFloppyStopsWith150) {
    EXPECT_EQ(rc("WP"), 150);
    expect_runtime_error(out("WP"), 150);
    EXPECT_EQ(asked_after("WP"), std::vector<std::string>{}) << "DOS asked";
}

// QEMU's empty drive fails with critical error 0Ch, general failure: the
// probe for NETHACK.CNF meets it, and INSTALL stops with the run-time error.
TEST_F(FreeDos, InstallOnAnEmptyFloppyDriveStopsWith162) {
    EXPECT_EQ(rc("EMPTY"), 162);
    expect_runtime_error(out("EMPTY"), 162);
    EXPECT_EQ(asked_after("EMPTY"), std::vector<std::string>{}) << "DOS asked";
    dos::Screen s = screen("EMPTY");
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.text(r).find("Can't find"), std::string::npos) << "row " << r;
}

TEST_F(FreeDos, InstallInTooLittleMemorySaysSoAndWritesNothingPastItsBlock) {
    ASSERT_EQ(rc("LOW0"), dos::CANARY_INTACT) << "HOLD left no canary";
    EXPECT_EQ(rc("LOW"), DOS_ERROR_NO_MEMORY);
    EXPECT_EQ(out("LOW"), "Not enough memory.\r\n");
    EXPECT_EQ(rc("LOW1"), dos::CANARY_INTACT) << "memory past INSTALL's block was written";
    EXPECT_EQ(folder("LOW"), (Files{{"NETHACK.CNF", OLD_CNF}}));
}

// ---- An 8086 --------------------------------------------------------------------------------

// The emulator runs some 186 instructions and stops quietly at a jump to
// 0000:0000, so only the line printed shows that the check ran.  Each
// program runs between two marks, and its errorlevel is echoed after it.
class On8086 : public ::testing::TestWithParam<const char*> {
protected:
    static const freedos::EmulatorRun& run() {
        static freedos::EmulatorRun r = [] {
            static TempDir dir;
            std::map<std::string, std::string> files;
            std::vector<std::string> l = {"@echo off"};
            for (const char* p : {"INSTALL", "WAYFARER", "PALETTE"}) {
                files[std::string(p) + ".COM"] = dist(std::string(p) + ".COM");
                l.insert(l.end(), {std::string("echo [") + p + "]", p, "echo RC=%ERRORLEVEL%"});
            }
            l.insert(l.end(), {"echo [END]", "QUITEMU"});
            return freedos::run_on_8086(dir.path(), files, crlf(l), EMULATOR_LIMIT);
        }();
        return r;
    }
};

TEST_P(On8086, TheProgramSaysItNeedsA386AndEndsWithItsErrorlevel) {
    const freedos::EmulatorRun& r = run();
    std::string mark = std::string("[") + GetParam() + "]";
    size_t from = r.console.find(mark);
    ASSERT_NE(from, std::string::npos) << "the emulator never ran " << GetParam() << "; its console:\n" << r.console;
    size_t to = r.console.find('[', from + mark.size());
    std::string said = r.console.substr(from + mark.size(), to == std::string::npos ? std::string::npos : to - from - mark.size());
    EXPECT_EQ(said, "\r\nNeeds a 386 or later.\r\nRC=" + std::to_string(EXIT_OLD_CPU) + "\r\n")
        << (r.timed_out ? "the emulator did not end: a program hangs" : "");
}

INSTANTIATE_TEST_SUITE_P(Programs, On8086, ::testing::Values("INSTALL", "WAYFARER", "PALETTE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

// ---- The program ----------------------------------------------------------------------------

namespace {

enum : int { EXIT_USAGE = 2 };
const char USAGE[] = "usage: freedos_tests --machine=qemu|8086 --folder=DIR [GoogleTest's options]";
const char MACHINE_OPTION[] = "--machine=";
const char FOLDER_OPTION[] = "--folder=";

struct MachineCases {
    const char* name;            // as --machine gives it
    freedos::MachineKind kind;
    const char* what;            // in the messages
    const char* cases;           // the filter of its cases
};
const MachineCases MACHINES[] = {
    {"qemu", freedos::MachineKind::PC_IN_QEMU, "FreeDOS in QEMU", "FreeDos*:*/FreeDos*"},
    {"8086", freedos::MachineKind::EMULATOR_8086, "FreeDOS on the 8086 emulator", "*On8086*"},
};

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items) out += (out.empty() ? "" : ", ") + i;
    return out;
}

bool take_option(const std::string& arg, const char* option, std::string& value) {
    if (arg.rfind(option, 0) != 0) return false;
    value = arg.substr(std::strlen(option));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string machine, folder;
    bool folder_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (take_option(arg, FOLDER_OPTION, folder)) {
            folder_given = true;
        } else if (!take_option(arg, MACHINE_OPTION, machine)) {
            fprintf(stderr, "freedos_tests: unknown argument %s\n%s\n", arg.c_str(), USAGE);
            return EXIT_USAGE;
        }
    }
    const MachineCases* m = std::find_if(std::begin(MACHINES), std::end(MACHINES),
                                         [&](const MachineCases& c) { return machine == c.name; });
    if (m == std::end(MACHINES) || !folder_given) {
        fprintf(stderr, "%s\n", USAGE);
        return EXIT_USAGE;
    }
    if (folder.empty())
        return skip_program(std::string(m->what) + ": no FreeDOS folder was named (scripts/test.sh --freedos DIR, "
                                                   "or cmake -DGLYPHIX_FREEDOS_DIR=DIR); the README's FreeDOS tests "
                                                   "say where its files come from");
    freedos::use_folder(folder);
    std::vector<std::string> files = freedos::missing_files(m->kind);
    if (!files.empty()) {
        printf("FAILED: %s: the FreeDOS folder %s lacks %s\n", m->what, folder.c_str(), joined(files).c_str());
        return EXIT_FAILURE;
    }
    std::vector<std::string> tools = freedos::missing_tools(m->kind);
    if (!tools.empty()) return skip_program(std::string(m->what) + ": this computer lacks " + joined(tools));
    if (GTEST_FLAG_GET(filter) == "*") GTEST_FLAG_SET(filter, m->cases);
    return RUN_ALL_TESTS();
}
