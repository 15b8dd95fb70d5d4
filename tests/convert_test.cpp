// The real installer, answered "y" from a script, on a table of old
// configurations: the files it leaves, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "convert_cases.h"
#include "expected_files.h"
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

// The first run backs up the original; the second takes the converted file as its input, so the
// backup then holds that instead.
TEST(ConvertTwice, SecondRunGivesTheSameBytesAndBacksUpTheFirst) {
    TempDir dir;
    const std::string original = "OPTIONS=time\r\nGRAPHICS=1 2 3\r\n";
    write_file(dir / "nethack.cnf", original);
    ASSERT_EQ(install_in(dir).status, 0);
    const std::string first = read_file(dir / "nethack.cnf");
    ASSERT_EQ(install_in(dir).status, 0);
    EXPECT_EQ(read_file(dir / "nethack.cnf"), first);
    EXPECT_EQ(read_file(dir / "net-cnf.bak"), first) << "the configuration from before the first run is gone";
    EXPECT_EQ(read_file(dir / "nh.bat"), expected::NH_BAT);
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
