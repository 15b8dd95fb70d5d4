// A swap cut short, as a kill or a power loss leaves it, and what the next
// run makes of it: with the swap's marker there, the renames are taken
// back, the last first, or where the commit was made the swap is finished;
// a rename of two steps (a new link, then the old name removed) cut
// between them leaves two names on one file, and the name removed is the
// one that brings back that state.  Without the marker, two names on one
// file are no one's to guess at: the run stops with 80 and changes
// nothing.
//
// Each case is looked at twice: once as the recovery leaves it (the run is
// killed at its first look at the configuration, which comes just after
// the recovery), and once after a whole run.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "expected_files.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/run.h"

namespace {

constexpr int NAME_CLASH = 80;

const std::string OLD = "OPTIONS=time\r\n";
const std::string OLDER = "an older backup\r\n";
const std::string OLD_LAUNCHER = "an old launcher\r\n";
const std::string CONVERTED =
    expected::converted({"OPTIONS=time", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"});
const std::string& LAUNCHER = expected::NH_BAT;
const char MARKER[] = "INSTALL.SWP";
// The key that answers the question.
const std::string YES = "y";

typedef std::map<std::string, std::string> Files;

struct CutCase {
    const char* name;
    Files files;                 // made first
    std::string link, to;        // then link is made a second name of to (none where empty)
    Files recovered;             // what the recovery leaves; empty: the run stops with stops first
    Files installed;             // after a whole run
    int stops = NAME_CLASH;      // where nothing is recovered: the run's status, having changed nothing
    bool symbolic = false;       // the link a symbolic one
};

// The state before a swap, with its new files written, and the state
// after it.
const Files BEFORE = {{"NETHACK.CNF", OLD}, {"NET-CNF.BAK", OLDER}, {"NH.BAT", OLD_LAUNCHER},
                      {"NETHACK.NEW", CONVERTED}, {"NH.NEW", LAUNCHER}};
const Files AFTER = {{"NETHACK.CNF", CONVERTED}, {"NET-CNF.BAK", OLD}, {"NH.BAT", LAUNCHER}};
// What a swap taken back leaves: the state before, with nothing under the
// temporary names of the new files.
const Files TAKEN_BACK = {{"NETHACK.CNF", OLD}, {"NET-CNF.BAK", OLDER}, {"NH.BAT", OLD_LAUNCHER}};
// A whole run from the state before, and from the state after: the
// original stays the backup.
const Files INSTALLED = AFTER;
const Files INSTALLED_AGAIN = AFTER;

// A later run: the configuration converted and edited since, the
// original its backup; the conversion of the edited file.
const std::string EDITED = CONVERTED + "OPTIONS=number_pad\r\n";
const std::string RECONVERTED =
    expected::converted({"OPTIONS=time", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics", "OPTIONS=number_pad"});
const Files LATER_TAKEN_BACK = {{"NETHACK.CNF", EDITED}, {"NET-CNF.BAK", OLD}, {"NH.BAT", OLD_LAUNCHER}};
const Files LATER_AFTER = {{"NETHACK.CNF", RECONVERTED}, {"NET-CNF.BAK", OLD}, {"NH.BAT", LAUNCHER}};
// A run that has only NH.BAT to write.
const Files LAUNCHER_TAKEN_BACK = {{"NETHACK.CNF", CONVERTED}, {"NET-CNF.BAK", OLD}, {"NH.BAT", OLD_LAUNCHER}};

Files with(Files f, const Files& more) {
    for (const auto& [name, bytes] : more) f[name] = bytes;
    return f;
}

const CutCase CASES[] = {
    {"inside the older backup's move aside",
     with(BEFORE, {{MARKER, ""}}), "NET-CNF.OLD", "NET-CNF.BAK", TAKEN_BACK, INSTALLED},
    {"inside the old launcher's move aside",
     {{"NETHACK.CNF", OLD}, {"NET-CNF.OLD", OLDER}, {"NH.BAT", OLD_LAUNCHER}, {"NETHACK.NEW", CONVERTED},
      {"NH.NEW", LAUNCHER}, {MARKER, ""}},
     "NH.OLD", "NH.BAT", TAKEN_BACK, INSTALLED},
    {"inside the new launcher's rename",
     {{"NETHACK.CNF", OLD}, {"NET-CNF.OLD", OLDER}, {"NH.OLD", OLD_LAUNCHER}, {"NETHACK.NEW", CONVERTED},
      {"NH.NEW", LAUNCHER}, {MARKER, ""}},
     "NH.BAT", "NH.NEW", TAKEN_BACK, INSTALLED},
    {"inside the backup's rename",
     {{"NETHACK.CNF", OLD}, {"NET-CNF.OLD", OLDER}, {"NH.OLD", OLD_LAUNCHER}, {"NETHACK.NEW", CONVERTED},
      {"NH.BAT", LAUNCHER}, {MARKER, ""}},
     "NET-CNF.BAK", "NETHACK.CNF", TAKEN_BACK, INSTALLED},
    {"inside the commit",
     {{"NET-CNF.BAK", OLD}, {"NET-CNF.OLD", OLDER}, {"NH.OLD", OLD_LAUNCHER}, {"NETHACK.NEW", CONVERTED},
      {"NH.BAT", LAUNCHER}, {MARKER, ""}},
     "NETHACK.CNF", "NETHACK.NEW", AFTER, INSTALLED_AGAIN},
    {"inside the commit of a first installation",
     {{"NET-CNF.BAK", OLD}, {"NETHACK.NEW", CONVERTED}, {"NH.BAT", LAUNCHER}, {MARKER, ""}}, "NETHACK.CNF",
     "NETHACK.NEW", AFTER, INSTALLED_AGAIN},
    // A later run, which keeps the backup: the converted configuration
    // moved aside, then the new one in its place.
    {"inside a later run's move aside of the converted configuration",
     {{"NETHACK.CNF", EDITED}, {"NET-CNF.BAK", OLD}, {"NH.OLD", OLD_LAUNCHER}, {"NH.BAT", LAUNCHER},
      {"NETHACK.NEW", RECONVERTED}, {MARKER, ""}},
     "NETHACK.OLD", "NETHACK.CNF", LATER_TAKEN_BACK, LATER_AFTER},
    {"inside a later run's commit",
     {{"NETHACK.OLD", EDITED}, {"NET-CNF.BAK", OLD}, {"NH.OLD", OLD_LAUNCHER}, {"NH.BAT", LAUNCHER},
      {"NETHACK.NEW", RECONVERTED}, {MARKER, ""}},
     "NETHACK.CNF", "NETHACK.NEW", LATER_AFTER, LATER_AFTER},
    // A run that writes NH.BAT alone.
    {"inside the old launcher's move aside where only NH.BAT is written",
     {{"NETHACK.CNF", CONVERTED}, {"NET-CNF.BAK", OLD}, {"NH.BAT", OLD_LAUNCHER}, {"NH.NEW", LAUNCHER}, {MARKER, ""}},
     "NH.OLD", "NH.BAT", LAUNCHER_TAKEN_BACK, AFTER},
    {"inside the commit where only NH.BAT is written",
     {{"NETHACK.CNF", CONVERTED}, {"NET-CNF.BAK", OLD}, {"NH.OLD", OLD_LAUNCHER}, {"NH.NEW", LAUNCHER}, {MARKER, ""}},
     "NH.BAT", "NH.NEW", AFTER, AFTER},
    // A symbolic link between a step's two names is no rename cut short:
    // no point of a swap shows it, and nothing is guessed.
    {"a symbolic link between the commit's two names",
     {{"NET-CNF.BAK", OLD}, {"NET-CNF.OLD", OLDER}, {"NH.OLD", OLD_LAUNCHER}, {"NETHACK.NEW", CONVERTED},
      {"NH.BAT", LAUNCHER}, {MARKER, ""}},
     "NETHACK.CNF", "NETHACK.NEW", {}, {}, 5, true},
    // No rename cut in two, and the new configuration's temporary gone (a
    // user cleared what looked like a leftover): the original is not yet
    // the backup, so the commit was not made, and nothing moved aside may
    // be deleted.

    // Without the marker nothing says which name is the file's own.
    {"no swap: NETHACK.NEW a second name of NETHACK.CNF",
     {{"NETHACK.CNF", OLD}, {"NET-CNF.BAK", OLDER}}, "NETHACK.NEW", "NETHACK.CNF", {}, {}},
    {"no swap: NET-CNF.BAK a second name of NETHACK.CNF", {{"NETHACK.CNF", OLD}}, "NET-CNF.BAK", "NETHACK.CNF", {},
     {}},
    {"no swap: NETHACK.CNF a second name of NETHACK.NEW",
     {{"NET-CNF.BAK", OLD}, {"NETHACK.NEW", CONVERTED}}, "NETHACK.CNF", "NETHACK.NEW", {}, {}},
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

Files files_in(const TempDir& dir) {
    Files out;
    for (const std::string& name : list_dir(dir.path())) out[name] = read_file(dir / name);
    return out;
}

RunResult run(const TempDir& dir, std::vector<std::string> env = {}) {
    RunOptions o;
    o.cwd = dir.path();
    o.input = YES;
    o.env = std::move(env);
    return run_detached(INSTALL_BIN, o);
}

void make(const TempDir& dir, const CutCase& c) {
    for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
    if (c.link.empty()) return;
    if (c.symbolic) ASSERT_EQ(symlink(c.to.c_str(), (dir / c.link).c_str()), 0);
    else ASSERT_EQ(link((dir / c.to).c_str(), (dir / c.link).c_str()), 0);
}

class SwapCutShort : public testing::TestWithParam<CutCase> {};

TEST_P(SwapCutShort, IsTakenBackOrFinished) {
    const CutCase& c = GetParam();
    TempDir dir;
    make(dir, c);
    if (HasFatalFailure()) return;
    const Files before = files_in(dir);

    RunResult r = run(dir, {"LD_PRELOAD=" FAULTSHIM_LIB, "FAULT_KILL_ON=open-read:nethack.cnf"});
    if (c.recovered.empty()) {
        EXPECT_EQ(r.status, c.stops) << r.out << r.err;
        EXPECT_EQ(files_in(dir), before) << "nothing changes";
        return;
    }
    EXPECT_EQ(r.status, 128 + SIGKILL) << "killed just after the recovery: " << r.out << r.err;
    EXPECT_EQ(files_in(dir), c.recovered) << "the recovery";

    RunResult whole = run(dir);
    EXPECT_EQ(whole.status, 0) << whole.out << whole.err;
    EXPECT_EQ(files_in(dir), c.installed) << "the run after it";

    // The same state found by a whole run at once.
    TempDir again;
    make(again, c);
    if (HasFatalFailure()) return;
    RunResult at_once = run(again);
    EXPECT_EQ(at_once.status, 0) << at_once.out << at_once.err;
    EXPECT_EQ(files_in(again), c.installed) << "a whole run at once";
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwapCutShort, testing::ValuesIn(CASES), CaseNamed<&CutCase::name>());

// ---- Names that no point of a swap leaves ------------------------------------------

// A swap cut short, and then names changed by someone: another entry under
// a name that the swap had freed (another user in a shared directory, or
// the user who, finding NETHACK.CNF gone, copies a file into its place),
// or a temporary deleted as a leftover.  No point of the swap leaves such
// names, so nothing says which way to take it: the run stops with 5 and
// changes nothing, the marker included.  Once the names are put right (the
// foreign entry gone), the next run takes the swap back and installs; or
// the user, as the README says, puts the old files back by hand and
// deletes the marker.
struct ChangedCase {
    const char* name;
    Files files;                                // the swap cut short, then changed
    std::function<void(const TempDir&)> mend;   // what the user does
};

const std::string FOREIGN = "someone else's file\r\n";

std::function<void(const TempDir&)> remove_entry(const char* name) {
    return [name](const TempDir& dir) { ASSERT_EQ(std::remove((dir / name).c_str()), 0) << name; };
}

const ChangedCase CHANGED_CASES[] = {
    {"NET-CNF.BAK taken after the older backup was moved aside",
     {{"NETHACK.CNF", OLD}, {"NET-CNF.OLD", OLDER}, {"NET-CNF.BAK", FOREIGN}, {"NH.BAT", OLD_LAUNCHER},
      {"NETHACK.NEW", CONVERTED}, {"NH.NEW", LAUNCHER}, {MARKER, ""}},
     remove_entry("NET-CNF.BAK")},
    {"NH.BAT taken after the old launcher was moved aside",
     {{"NETHACK.CNF", OLD}, {"NET-CNF.OLD", OLDER}, {"NH.OLD", OLD_LAUNCHER}, {"NH.BAT", FOREIGN},
      {"NETHACK.NEW", CONVERTED}, {"NH.NEW", LAUNCHER}, {MARKER, ""}},
     remove_entry("NH.BAT")},
    {"NETHACK.CNF taken after the original became the backup",
     {{"NET-CNF.BAK", OLD}, {"NETHACK.CNF", FOREIGN}, {"NET-CNF.OLD", OLDER}, {"NH.OLD", OLD_LAUNCHER},
      {"NH.BAT", LAUNCHER}, {"NETHACK.NEW", CONVERTED}, {MARKER, ""}},
     remove_entry("NETHACK.CNF")},
    {"the new configuration deleted before the original's rename",
     {{"NETHACK.CNF", OLD}, {"NET-CNF.OLD", OLDER}, {"NH.OLD", OLD_LAUNCHER}, {"NH.BAT", LAUNCHER}, {MARKER, ""}},
     [](const TempDir& dir) {
         for (const char* name : {"NH.BAT", MARKER}) ASSERT_EQ(std::remove((dir / name).c_str()), 0) << name;
         ASSERT_EQ(rename((dir / "NH.OLD").c_str(), (dir / "NH.BAT").c_str()), 0);
         ASSERT_EQ(rename((dir / "NET-CNF.OLD").c_str(), (dir / "NET-CNF.BAK").c_str()), 0);
     }},
};

void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.name; }

class NamesChangedSince : public testing::TestWithParam<ChangedCase> {};

TEST_P(NamesChangedSince, StopWithoutAGuessUntilThePointIsClear) {
    const ChangedCase& c = GetParam();
    TempDir dir;
    for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
    const Files before = files_in(dir);

    RunResult r = run(dir);
    EXPECT_EQ(r.status, 5) << "no point of the swap shows these names: " << r.out << r.err;
    EXPECT_EQ(files_in(dir), before) << "nothing changes, the marker stays";

    c.mend(dir);
    if (HasFatalFailure()) return;
    RunResult after = run(dir);
    EXPECT_EQ(after.status, 0) << "once the names are put right: " << after.out << after.err;
    EXPECT_EQ(files_in(dir), INSTALLED);
}

INSTANTIATE_TEST_SUITE_P(Swaps, NamesChangedSince, testing::ValuesIn(CHANGED_CASES), CaseNamed<&ChangedCase::name>());

// ---- The case of the names a run makes ---------------------------------------

// Every name a run makes, its temporaries and the swap's own names too,
// takes the letter case of the configuration found: upper case where that
// name has no lower-case letter, lower case otherwise; where there is no
// configuration, that of the backup.  A name that exists keeps its own.
struct NamesCase {
    const char* name;
    Files files;
    std::vector<std::string> while_swapping;   // the names just before the commit
    std::vector<std::string> after;            // the names after a whole run
};

const NamesCase NAMES_CASES[] = {
    {"NETHACK.CNF gives upper case", {{"NETHACK.CNF", OLD}},
     {"INSTALL.SWP", "NET-CNF.BAK", "NETHACK.NEW", "NH.BAT"}, {"NET-CNF.BAK", "NETHACK.CNF", "NH.BAT"}},
    {"nethack.cnf gives lower case", {{"nethack.cnf", OLD}},
     {"install.swp", "net-cnf.bak", "nethack.new", "nh.bat"}, {"net-cnf.bak", "nethack.cnf", "nh.bat"}},
    {"Nethack.cnf gives lower case", {{"Nethack.cnf", OLD}},
     {"install.swp", "net-cnf.bak", "nethack.new", "nh.bat"}, {"Nethack.cnf", "net-cnf.bak", "nh.bat"}},
    {"names that exist keep their spelling", {{"NETHACK.CNF", OLD}, {"Net-Cnf.Bak", OLDER}, {"nh.bat", OLD_LAUNCHER}},
     {"INSTALL.SWP", "NET-CNF.OLD", "NETHACK.NEW", "NH.OLD", "Net-Cnf.Bak", "nh.bat"},
     {"NETHACK.CNF", "Net-Cnf.Bak", "nh.bat"}},
    // A swap cut short just after the original became the backup: the
    // recovery makes NETHACK.CNF again, in the backup's case.
    {"no configuration: the backup's case",
     {{"NET-CNF.BAK", OLD}, {"NETHACK.NEW", CONVERTED}, {"NH.BAT", LAUNCHER}, {MARKER, ""}}, {},
     {"NET-CNF.BAK", "NETHACK.CNF", "NH.BAT"}},
};

void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }

class NewNames : public testing::TestWithParam<NamesCase> {};

TEST_P(NewNames, TakeTheCaseOfTheConfigurationFound) {
    const NamesCase& c = GetParam();
    if (!c.while_swapping.empty()) {
        TempDir dir;
        for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
        // The commit: a rename, or where the rename is two steps its link.
        RunResult r = run(dir, {"LD_PRELOAD=" FAULTSHIM_LIB, "FAULT_KILL_ON=rename,link:nethack.new"});
        EXPECT_EQ(r.status, 128 + SIGKILL) << "killed at the commit: " << r.out << r.err;
        std::vector<std::string> names;
        for (const std::string& n : list_dir(dir.path()))
            if (n.find(".room") == std::string::npos) names.push_back(n);
        EXPECT_EQ(names, c.while_swapping) << "the names just before the commit";
    }
    TempDir dir;
    for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
    RunResult r = run(dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(list_dir(dir.path()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewNames, testing::ValuesIn(NAMES_CASES), CaseNamed<&NamesCase::name>());

}  // namespace
