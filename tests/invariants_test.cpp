// The installer's safety rules, each as an invariant, under what a hostile
// machine does to a run: a umask that takes the owner's rights, breaks and
// signals that the parent blocked or ignored, another program changing a
// file behind the run, a file system without renames that never replace.
// After every case a clean run must install with the original
// configuration as backup.
//
//   - The original is whole in NETHACK.CNF or NET-CNF.BAK at every moment,
//     and the next run finishes or takes back whatever a run left.
//   - A run that fails, or is broken off, leaves nothing of its own.
//   - The file swapped is the file read.
//   - A name that is taken is never replaced.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "expected_files.h"
#include "fuzz/reference_conversion.h"
#include "run_sequences.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/gamedir.h"
#include "support/run.h"

namespace {

using gamedir::holds;

constexpr int ACCESS_DENIED = 5;
constexpr int BREAK = 255;

const std::string& ORIGINAL = sequences::SAMPLE;
const std::string CONVERTED = reference::converted(ORIGINAL);
const char OLD_LAUNCHER[] = "an old launcher\r\n";

// Every name that the installer makes for itself, and only for a while.
const char* const OWN_NAMES[] = {"nethack.new", "nh.new", "net-cnf.old", "nethack.old", "nh.old", "install.swp"};

// How a case starts the installer.
struct How {
    std::vector<std::string> env;     // the fault shim's settings, without LD_PRELOAD
    std::vector<int> ignored, blocked;
    int umask_bits = -1;
};

How shim(std::vector<std::string> env) {
    How h;
    h.env = std::move(env);
    return h;
}

RunResult install(const TempDir& dir, const How& how = {}) {
    RunOptions o;
    o.cwd = dir.path();
    o.input = "y";
    o.env = how.env;
    if (!how.env.empty()) o.env.push_back("LD_PRELOAD=" FAULTSHIM_LIB);
    o.ignored_signals = how.ignored;
    o.blocked_signals = how.blocked;
    o.umask_bits = how.umask_bits;
    return run_detached(INSTALL_BIN, o);
}

// Nothing of the installer's own is left: no temporary, nothing moved
// aside, no marker, no room kept.
void expect_nothing_left(const TempDir& dir) {
    for (const char* name : OWN_NAMES) EXPECT_TRUE(holds(dir.path(), name, std::nullopt)) << name << " is left";
    for (const std::string& name : list_dir(dir.path()))
        EXPECT_NE(name.rfind("INSTALL.SWP.", 0), 0u) << name << " is left";
}

// A clean run after the case: it ends with 0, converts what it finds, and
// leaves the original as the backup.
void expect_clean_run_installs(const TempDir& dir, const std::string& original = ORIGINAL) {
    RunResult r = install(dir);
    EXPECT_EQ(r.status, 0) << "the clean run: " << r.out << r.err;
    EXPECT_TRUE(holds(dir.path(), "nethack.cnf", reference::converted(original)));
    EXPECT_TRUE(holds(dir.path(), "net-cnf.bak", original)) << "the original is the backup";
    EXPECT_TRUE(holds(dir.path(), "nh.bat", expected::NH_BAT));
    expect_nothing_left(dir);
}

// A first run's game directory: the original and an old launcher.
void first_run(const TempDir& dir) {
    write_file(dir / "NETHACK.CNF", ORIGINAL);
    write_file(dir / "NH.BAT", OLD_LAUNCHER);
}

// A later run's, with the configuration converted and edited since.
void later_run(const TempDir& dir) {
    write_file(dir / "NETHACK.CNF", CONVERTED + sequences::APPENDED);
    write_file(dir / "NET-CNF.BAK", ORIGINAL);
    write_file(dir / "NH.BAT", OLD_LAUNCHER);
}

// One that has only NH.BAT to write.
void launcher_run(const TempDir& dir) {
    write_file(dir / "NETHACK.CNF", CONVERTED);
    write_file(dir / "NET-CNF.BAK", ORIGINAL);
    write_file(dir / "NH.BAT", OLD_LAUNCHER);
}

// And one with nothing to change at all.
void nothing_to_change(const TempDir& dir) {
    write_file(dir / "NETHACK.CNF", CONVERTED);
    write_file(dir / "NET-CNF.BAK", ORIGINAL);
    write_file(dir / "NH.BAT", expected::NH_BAT);
}

std::string signal_env(int sig) { return "FAULT_SIGNAL=" + std::to_string(sig); }

// ---- A umask that takes the owner's rights ---------------------------------

// Every file the installer makes for itself serves the recovery of a run
// cut short, whatever the umask it was made under: the marker (read-only
// or unreadable to its owner there) is known by what it is.
class Umask : public testing::TestWithParam<int> {};

TEST_P(Umask, ARunCutShortUnderItIsTakenBackByTheNext) {
    TempDir dir;
    first_run(dir);
    How cut;
    cut.umask_bits = GetParam();
    cut.env = {"FAULT_KILL_ON=rename,link:NETHACK.CNF"};
    RunResult r = install(dir, cut);
    ASSERT_EQ(r.status, 128 + SIGKILL) << r.out << r.err;
    struct stat marker;
    ASSERT_EQ(lstat((dir / "INSTALL.SWP").c_str(), &marker), 0) << "killed inside the swap";
    EXPECT_EQ(marker.st_mode & 0777, 0600 & ~mode_t(GetParam())) << "made under the umask";

    RunResult next = install(dir);
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_TRUE(holds(dir.path(), "net-cnf.bak", ORIGINAL));
    expect_nothing_left(dir);
    expect_clean_run_installs(dir);
}

INSTANTIATE_TEST_SUITE_P(Masks, Umask, testing::Values(0222, 0277, 0777),
                         [](const testing::TestParamInfo<int>& info) {
                             std::ostringstream name;
                             name << "umask_0" << std::oct << info.param;
                             return name.str();
                         });

// ---- Breaks and signals ----------------------------------------------------

// A break while the new files are written ends the run with 255, as a
// break does, and takes them back.
class BreakWhileWriting : public testing::TestWithParam<const char*> {};

TEST_P(BreakWhileWriting, EndsWith255AndLeavesNothing) {
    TempDir dir;
    first_run(dir);
    const std::vector<std::string> before = gamedir::snapshot(dir.path());
    RunResult r = install(dir, shim({std::string("FAULT_SIGNAL_ON=write:") + GetParam(), signal_env(SIGINT)}));
    EXPECT_EQ(r.status, BREAK) << r.out << r.err;
    EXPECT_EQ(r.out, "") << "no run-time error";
    EXPECT_EQ(gamedir::snapshot(dir.path()), before) << "the run changes nothing";
    expect_nothing_left(dir);
    expect_clean_run_installs(dir);
}

INSTANTIATE_TEST_SUITE_P(NewFiles, BreakWhileWriting, testing::Values("NETHACK.NEW", "NH.NEW"),
                         [](const testing::TestParamInfo<const char*>& info) { return case_name(info.param); });

// A break before the marker is made ends the run before its first rename:
// nothing is renamed and renamed back.
TEST(Breaks, ABreakBeforeTheMarkerMakesNoRename) {
    for (const char* op : {"open-write:INSTALL.SWP", "unlink:NETHACK.NEW"}) {
        SCOPED_TRACE(op);
        TempDir dir;
        // Where the plan uses no new configuration, that goes first.
        if (std::string(op).find("NETHACK.NEW") != std::string::npos) launcher_run(dir);
        else first_run(dir);
        const std::vector<std::string> before = gamedir::snapshot(dir.path());
        const std::string log = dir.path() + ".log";
        RunResult r = install(dir, shim({std::string("FAULT_SIGNAL_ON=") + op, signal_env(SIGINT), "FAULT_LOG=" + log}));
        EXPECT_EQ(r.status, BREAK) << r.out << r.err;
        const std::string ops = read_file(log);
        std::remove(log.c_str());
        EXPECT_EQ(ops.find("\nrename "), std::string::npos) << ops;
        EXPECT_EQ(ops.find("\nlink "), std::string::npos) << ops;
        EXPECT_EQ(gamedir::snapshot(dir.path()), before);
        expect_nothing_left(dir);
        expect_clean_run_installs(dir);
    }
}

// A signal that the parent blocked or ignored stays so: it breaks nothing,
// wherever it arrives, and the run installs.
struct Kept {
    const char* what;
    int sig;
    bool blocked;   // else ignored
};

void PrintTo(const Kept& k, std::ostream* os) { *os << k.what; }

class ParentsSignal : public testing::TestWithParam<Kept> {};

TEST_P(ParentsSignal, BreaksNothing) {
    const Kept& k = GetParam();
    for (const char* op : {"rename,link:NH.NEW", "open-write:INSTALL.SWP", "write:NETHACK.NEW"}) {
        SCOPED_TRACE(op);
        TempDir dir;
        first_run(dir);
        How how;
        how.env = {std::string("FAULT_SIGNAL_ON=") + op, signal_env(k.sig)};
        (k.blocked ? how.blocked : how.ignored).push_back(k.sig);
        RunResult r = install(dir, how);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "") << "no run-time error";
        EXPECT_TRUE(holds(dir.path(), "nethack.cnf", CONVERTED));
        EXPECT_TRUE(holds(dir.path(), "net-cnf.bak", ORIGINAL));
        expect_nothing_left(dir);
        expect_clean_run_installs(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, ParentsSignal,
                         testing::Values(Kept{"SIGINT blocked", SIGINT, true}, Kept{"SIGINT ignored", SIGINT, false},
                                         Kept{"SIGQUIT ignored", SIGQUIT, false}),
                         CaseNamed<&Kept::what>());

// ---- The file swapped is the file read --------------------------------------

// Another program changes a file of the run after the run read or looked
// at it, before its swap: the run stops with 5 and changes nothing, and
// never moves a newer configuration into the backup.
struct Behind {
    const char* what;
    void (*make)(const TempDir&);
    const char* when;     // FAULT_CHANGE_ON: an operation after the run's looks
    const char* change;   // FAULT_CHANGE
};

void PrintTo(const Behind& b, std::ostream* os) { *os << b.what; }

const Behind BEHIND[] = {
    {"NETHACK.CNF replaced in a first run", first_run, "open-write:NH.NEW", "replace:NETHACK.CNF"},
    {"NETHACK.CNF written in a first run", first_run, "open-write:NH.NEW", "write:NETHACK.CNF"},
    {"a NET-CNF.BAK made in a first run", first_run, "open-write:NH.NEW", "make:NET-CNF.BAK"},
    {"NH.BAT written in a first run", first_run, "open-write:NH.NEW", "write:NH.BAT"},
    {"NH.BAT removed in a first run", first_run, "open-write:NH.NEW", "remove:NH.BAT"},
    {"NETHACK.CNF replaced in a later run", later_run, "open-write:NH.NEW", "replace:NETHACK.CNF"},
    {"NET-CNF.BAK replaced in a later run", later_run, "open-write:NH.NEW", "replace:NET-CNF.BAK"},
    {"NET-CNF.BAK written in a later run", later_run, "open-write:NH.NEW", "write:NET-CNF.BAK"},
    {"NET-CNF.BAK removed in a later run", later_run, "open-write:NH.NEW", "remove:NET-CNF.BAK"},
    {"NETHACK.CNF written in a run for NH.BAT only", launcher_run, "open-write:NH.NEW", "write:NETHACK.CNF"},
    {"NH.BAT written in a run for NH.BAT only", launcher_run, "open-write:NH.NEW", "write:NH.BAT"},
};

class ChangedBehindTheRun : public testing::TestWithParam<Behind> {};

TEST_P(ChangedBehindTheRun, StopsWith5AndChangesNothing) {
    const Behind& b = GetParam();
    TempDir dir;
    b.make(dir);
    // What the directory holds once the other program has changed it.
    TempDir expected;
    b.make(expected);
    RunResult probe = install(expected, shim({std::string("FAULT_CHANGE_ON=") + b.when, std::string("FAULT_CHANGE=") + b.change,
                                          "FAULT_KILL_ON=" + std::string(b.when)}));
    ASSERT_EQ(probe.status, 128 + SIGKILL);
    std::vector<std::string> after_change;
    for (const std::string& e : gamedir::snapshot(expected.path()))
        if (e.rfind("NETHACK.NEW ", 0) != 0) after_change.push_back(e.substr(e.find(" mode ")));

    RunResult r = install(dir, shim({std::string("FAULT_CHANGE_ON=") + b.when, std::string("FAULT_CHANGE=") + b.change}));
    EXPECT_EQ(r.status, ACCESS_DENIED) << r.out << r.err;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(R"(Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)"))) << r.out;
    std::vector<std::string> now;
    for (const std::string& e : gamedir::snapshot(dir.path())) now.push_back(e.substr(e.find(" mode ")));
    EXPECT_EQ(now, after_change) << "nothing but the other program's change";
    expect_nothing_left(dir);

    // The clean run takes what it finds: the backup it keeps, or the
    // configuration as the original where that is one.
    const std::string found = read_file(dir / "NETHACK.CNF");
    const std::optional<std::string> backup = gamedir::content(dir.path(), "net-cnf.bak");
    const bool converted = found.find(expected::SYMBOL_LINES.substr(0, 88)) != std::string::npos;
    RunResult clean = install(dir);
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    EXPECT_TRUE(holds(dir.path(), "net-cnf.bak", converted && backup ? *backup : found));
    EXPECT_TRUE(holds(dir.path(), "nethack.cnf", reference::converted(found)));
    expect_nothing_left(dir);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedBehindTheRun, testing::ValuesIn(BEHIND), CaseNamed<&Behind::what>());

// ---- Renames that never replace ----------------------------------------------

// A name that another program takes just before the rename that frees it
// is never replaced: with renameat2 and RENAME_NOREPLACE, and on a file
// system without it where the link is refused too, the last fallback
// looks first.  The run stops with 5 and takes back what it renamed.
TEST(Renames, ANameTakenJustBeforeItsRenameIsNeverReplaced) {
    for (bool fallback : {false, true}) {
        SCOPED_TRACE(fallback ? "without RENAME_NOREPLACE, the link refused" : "with RENAME_NOREPLACE");
        TempDir dir;
        write_file(dir / "NETHACK.CNF", ORIGINAL);
        std::vector<std::string> env = {"FAULT_CHANGE_ON=rename,link:NH.NEW", "FAULT_CHANGE=make:NH.BAT"};
        if (fallback) env.insert(env.end(), {"FAULT_NOREPLACE=1", "FAULT_NOLINK=1"});
        RunResult r = install(dir, shim(env));
        EXPECT_EQ(r.status, ACCESS_DENIED) << r.out << r.err;
        EXPECT_TRUE(holds(dir.path(), "nh.bat", std::string("changed by another program\r\n")))
            << "the other program's file stays";
        EXPECT_TRUE(holds(dir.path(), "nethack.cnf", ORIGINAL));
        expect_nothing_left(dir);
        ASSERT_EQ(unlink((dir / "NH.BAT").c_str()), 0);
        expect_clean_run_installs(dir);
    }
}

// ---- Recovery -----------------------------------------------------------------

bool room_kept(const TempDir& dir) {
    for (const std::string& name : list_dir(dir.path()))
        if (name.rfind("INSTALL.SWP.", 0) == 0) return true;
    return false;
}

// A run that recovers a swap cut short gives up the room that swap kept,
// and a failure of its own before its own swap keeps none: the old
// launcher, read-only, stops it once the swap is taken back.
TEST(Recovery, ARecoveringRunStoppedBeforeItsOwnSwapLeavesNoRoom) {
    TempDir dir;
    first_run(dir);
    RunResult cut = install(dir, shim({"FAULT_KILL_ON=rename,link:NETHACK.CNF"}));
    ASSERT_EQ(cut.status, 128 + SIGKILL) << cut.out << cut.err;
    ASSERT_TRUE(room_kept(dir)) << "the swap cut short kept room";
    ASSERT_EQ(chmod((dir / "NH.OLD").c_str(), 0444), 0);

    RunResult r = install(dir);
    EXPECT_EQ(r.status, ACCESS_DENIED) << "the old launcher is read-only: " << r.out << r.err;
    EXPECT_FALSE(room_kept(dir)) << "no room is left";
    EXPECT_TRUE(holds(dir.path(), "nethack.cnf", ORIGINAL));
    EXPECT_TRUE(holds(dir.path(), "nh.bat", std::string(OLD_LAUNCHER)));
    expect_nothing_left(dir);
    ASSERT_EQ(chmod((dir / "NH.BAT").c_str(), 0644), 0);
    expect_clean_run_installs(dir);
}

// ---- What a run leaves -------------------------------------------------------

struct LoggedOp {
    std::string kind, name;
};

std::vector<LoggedOp> logged(const std::string& log) {
    std::vector<LoggedOp> ops;
    std::istringstream in(read_file(log));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        LoggedOp op;
        words >> op.kind >> op.name;
        ops.push_back(op);
    }
    return ops;
}

// A run that ends well leaves nothing, even after a power loss just after
// it ends: the room kept goes before the marker, and one sync of the
// directory after both makes them last; no sync of the directory follows
// another with nothing between.
TEST(WhatARunLeaves, NothingEvenAfterAPowerLossJustAfterItEnds) {
    for (void (*make)(const TempDir&) : {first_run, later_run, launcher_run}) {
        TempDir dir;
        make(dir);
        const std::string log = dir.path() + ".log";
        RunResult r = install(dir, shim({"FAULT_LOG=" + log}));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::vector<LoggedOp> ops = logged(log);
        std::remove(log.c_str());
        size_t room = ops.size(), marker = ops.size(), last_sync = ops.size();
        for (size_t i = 0; i < ops.size(); ++i) {
            if (ops[i].kind == "unlink" && ops[i].name.rfind("INSTALL.SWP.", 0) == 0) room = i;
            if (ops[i].kind == "unlink" && ops[i].name == "INSTALL.SWP") marker = i;
            if (ops[i].kind == "fsync" && ops[i].name == ".") last_sync = i;
        }
        ASSERT_LT(marker, ops.size()) << "the marker was made and removed";
        EXPECT_LT(room, marker) << "the room goes before the marker";
        EXPECT_GT(last_sync, marker) << "a sync of the directory after the marker is gone";
        for (size_t i = last_sync + 1; i < ops.size(); ++i)
            EXPECT_NE(ops[i].kind, "unlink") << "an unlink after the last sync: " << ops[i].name;
        for (size_t i = 1; i < ops.size(); ++i)
            EXPECT_FALSE(ops[i].kind == "fsync" && ops[i].name == "." && ops[i - 1].kind == "fsync" &&
                         ops[i - 1].name == ".")
                << "a sync of the directory right after another, at operation " << i + 1;
        expect_nothing_left(dir);
    }
}

// A run with nothing to change makes no marker and leaves every entry as
// it was; it removes the new configuration it wrote, as a failed run does.
TEST(WhatARunLeaves, ARunWithNothingToChangeMakesNoMarker) {
    TempDir dir;
    nothing_to_change(dir);
    const std::vector<std::string> before = gamedir::snapshot(dir.path());
    const std::string log = dir.path() + ".log";
    RunResult r = install(dir, shim({"FAULT_LOG=" + log}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string ops = read_file(log);
    std::remove(log.c_str());
    EXPECT_EQ(ops.find("open-write INSTALL.SWP"), std::string::npos) << "a marker made: " << ops;
    EXPECT_EQ(ops.find("\nrename "), std::string::npos) << ops;
    EXPECT_EQ(gamedir::snapshot(dir.path()), before);
    expect_nothing_left(dir);
}

// What a run ended before its swap left under the temporary names goes,
// also where the run makes neither file again.
TEST(WhatARunLeaves, LeftoversOfARunEndedBeforeItsSwapGoEvenWithNothingToChange) {
    TempDir dir;
    nothing_to_change(dir);
    const std::vector<std::string> before = gamedir::snapshot(dir.path());
    write_file(dir / "NETHACK.NEW", "half a conversion");
    write_file(dir / "NH.NEW", "@echo");
    RunResult r = install(dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(gamedir::snapshot(dir.path()), before);
    expect_nothing_left(dir);
}

}  // namespace
