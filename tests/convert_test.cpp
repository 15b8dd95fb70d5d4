// The real installer, answered "y" from a script, on a table of old
// configurations: the files it leaves, byte for byte; and on a table of
// sequences of runs, the original kept as the backup through them all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "convert_cases.h"
#include "expected_files.h"
#include "fuzz/reference_conversion.h"
#include "run_sequences.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/run.h"

namespace {

// Runs INSTALL_BIN with dir as its current directory and keys as its whole input. Nothing is
// asserted here, so each caller must check the status itself.
RunResult install_in(const TempDir& dir, const std::string& keys = "y") {
    RunOptions o;
    o.cwd = dir.path();
    o.input = keys;
    return run_detached(INSTALL_BIN, o);
}

class Convert : public testing::TestWithParam<ConvertCase> {};

// One run per table row. The old file goes in as raw bytes and must come back unchanged as the
// backup, while the new file and the launcher are compared whole.
TEST_P(Convert, WritesTheNewConfigurationAndKeepsTheOld) {
    const ConvertCase& c = GetParam();
    TempDir dir;
    write_file(dir / "nethack.cnf", c.old_cnf);
    RunResult r = install_in(dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "") << "standard output carries only run-time errors";
    EXPECT_EQ(read_file(dir / "nethack.cnf"), expected::converted(c.new_lines));
    EXPECT_EQ(read_file(dir / "net-cnf.bak"), c.old_cnf);
    EXPECT_EQ(read_file(dir / "nh.bat"), expected::NH_BAT);
    // Comparing the full listing also catches stray files, such as a temporary left behind. The
    // names stand in byte order: '-' sorts before 'h', so net-cnf.bak comes first.
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"net-cnf.bak", "nethack.cnf", "nh.bat"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Convert, testing::ValuesIn(CONVERT_CASES), CaseNamed<&ConvertCase::name>());

// Every entry of a directory as a run that changes nothing must leave it:
// its name, inode, mode, size, bytes, and times to the nanosecond.
std::vector<std::string> entries_exactly(const TempDir& dir) {
    std::vector<std::string> seen;
    for (const std::string& name : list_dir(dir.path())) {
        struct stat st;
        if (lstat((dir / name).c_str(), &st) != 0) continue;
        seen.push_back(name + " inode " + std::to_string(st.st_ino) + " mode " + std::to_string(st.st_mode) +
                       " mtime " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
                       " ctime " + std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec) +
                       " bytes " + read_file(dir / name));
    }
    return seen;
}

void edit(const TempDir& dir, sequences::Edit e) {
    using sequences::Edit;
    if (e == Edit::DeleteBackup) ASSERT_EQ(unlink((dir / "net-cnf.bak").c_str()), 0);
    else if (e != Edit::None) write_file(dir / "nethack.cnf", sequences::edited(e, read_file(dir / "nethack.cnf")));
}

class RunAgain : public testing::TestWithParam<sequences::Sequence> {};

// The configuration from before the first conversion stays whole in
// NET-CNF.BAK, whatever runs come after; each run converts what it finds,
// and one that has nothing to change leaves every entry as it was.
TEST_P(RunAgain, KeepsTheOriginalAsTheBackup) {
    const sequences::Sequence& seq = GetParam();
    TempDir dir;
    write_file(dir / "nethack.cnf", seq.original);
    if (seq.older_backup) write_file(dir / "net-cnf.bak", *seq.older_backup);
    std::string found;
    for (size_t i = 0; i < seq.steps.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        edit(dir, seq.steps[i].edit);
        if (HasFatalFailure()) return;
        found = read_file(dir / "nethack.cnf");
        const std::vector<std::string> before = entries_exactly(dir);
        RunResult r = install_in(dir);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(read_file(dir / "nethack.cnf"), reference::converted(found));
        EXPECT_EQ(read_file(dir / "nh.bat"), expected::NH_BAT);
        EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"net-cnf.bak", "nethack.cnf", "nh.bat"}));
        if (seq.steps[i].changes_nothing) EXPECT_EQ(entries_exactly(dir), before) << "nothing to change";
        else EXPECT_NE(entries_exactly(dir), before);
    }
    EXPECT_EQ(read_file(dir / "net-cnf.bak"), seq.backup_is_last_found ? found : seq.original);
}

INSTANTIATE_TEST_SUITE_P(Sequences, RunAgain, testing::ValuesIn(sequences::SEQUENCES),
                         CaseNamed<&sequences::Sequence::name>());

// What the screen says of the backup: kept where NETHACK.CNF was converted
// before, on its own line after the conversion's, the lines after it one
// row down; a first run's screen has no such line.
TEST(RunAgain, SaysWhenItKeepsTheBackup) {
    TempDir dir;
    write_file(dir / "nethack.cnf", sequences::SAMPLE);
    const std::string& KEPT = sequences::KEPT_LINE;
    RunResult first = install_in(dir);
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.err.find(KEPT), std::string::npos) << first.err;
    RunResult second = install_in(dir);
    ASSERT_EQ(second.status, 0);
    EXPECT_NE(second.err.find(std::string("Done converting NETHACK.CNF file.\n") + KEPT +
                              "\nCreating the NH.BAT file...\nNH.BAT created.\nInstalation complete.\n"),
              std::string::npos)
        << second.err;
}

TEST(ConvertFiles, UpperCaseNamesAreConvertedInPlace) {
    TempDir dir;
    write_file(dir / "NETHACK.CNF", "OPTIONS=time\r\n");
    write_file(dir / "NET-CNF.BAK", "an older backup\r\n");
    // Longer than the new launcher, so that writing over it without cutting it short would leave a
    // tail and fail the comparison below.
    write_file(dir / "NH.BAT", "an old launcher that was much longer than the new one\r\n");
    ASSERT_EQ(install_in(dir).status, 0);
    // Where file names are case-sensitive, output under lower-case names would show up here as
    // extra entries.
    EXPECT_EQ(list_dir(dir.path()), (std::vector<std::string>{"NET-CNF.BAK", "NETHACK.CNF", "NH.BAT"}));
    EXPECT_EQ(read_file(dir / "NETHACK.CNF"),
              expected::converted({"OPTIONS=time", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}));
    EXPECT_EQ(read_file(dir / "NET-CNF.BAK"), "OPTIONS=time\r\n");
    EXPECT_EQ(read_file(dir / "NH.BAT"), expected::NH_BAT);
}

TEST(ConvertFiles, ABackupThatCannotBeReadStopsBeforeAnythingChanges) {
    TempDir dir;
    write_file(dir / "nethack.cnf", "OPTIONS=time\r\n");
    mkdir((dir / "net-cnf.bak").c_str(), 0755);  // exists, yet cannot be opened for reading
    RunResult r = install_in(dir);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out.rfind("Runtime error 005 at ", 0), 0u) << r.out;
    // The configuration is intact and there is no launcher, so the failure came before either was
    // written.
    EXPECT_EQ(read_file(dir / "nethack.cnf"), "OPTIONS=time\r\n");
    EXPECT_FALSE(file_exists(dir / "nh.bat"));
}

TEST(ConvertFiles, ReadOnlyBackupIsNotDeleted) {
    TempDir dir;
    write_file(dir / "nethack.cnf", "OPTIONS=time\r\n");
    write_file(dir / "net-cnf.bak", "precious\r\n");
    // On POSIX, removing a file needs write permission on its folder, not on the file, so this
    // mode alone would not prevent a deletion.
    chmod((dir / "net-cnf.bak").c_str(), 0444);
    RunResult r = install_in(dir);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(read_file(dir / "net-cnf.bak"), "precious\r\n");
    EXPECT_EQ(read_file(dir / "nethack.cnf"), "OPTIONS=time\r\n");
}

}  // namespace
