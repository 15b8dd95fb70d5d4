// A rename cut short.  Where the POSIX layer renames in two steps (a link
// under the new name, then the old name removed: a build without
// renameat2, or a file system that refuses its flag), a run ended between
// the steps leaves two names on one file.  The next run takes the second
// name back and goes on as if that rename had not begun.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "expected_files.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/run.h"

namespace {

constexpr int NO_CONFIG = 1;

const std::string YES = "y";
const std::string OLD = "OPTIONS=time\r\n";
const std::string CONVERTED =
    expected::converted({"OPTIONS=time", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"});

typedef std::map<std::string, std::string> Files;

struct CutCase {
    const char* name;
    Files files;                 // made first
    std::string link, to;        // then link is made a second name of to
    int status;
    Files after;
};

const CutCase CASES[] = {
    // The backup was being made: the old configuration under both names,
    // the complete new one beside them.
    {"the backup", {{"NETHACK.CNF", OLD}, {"nethack.new", CONVERTED}}, "net-cnf.bak", "NETHACK.CNF", 0,
     {{"NETHACK.CNF", CONVERTED}, {"net-cnf.bak", OLD}, {"nh.bat", expected::NH_BAT}}},
    // The new configuration was taking its place: with the second name
    // gone there is no NETHACK.CNF, as between the two renames.
    {"the new configuration", {{"net-cnf.bak", OLD}, {"nethack.new", CONVERTED}}, "nethack.cnf", "nethack.new",
     NO_CONFIG, {{"net-cnf.bak", OLD}, {"nethack.new", CONVERTED}}},
    {"the launcher", {{"nethack.cnf", CONVERTED}, {"net-cnf.bak", OLD}, {"nh.new", expected::NH_BAT}}, "nh.bat",
     "nh.new", 0, {{"nethack.cnf", CONVERTED}, {"net-cnf.bak", CONVERTED}, {"nh.bat", expected::NH_BAT}}},
};

Files files_in(const TempDir& dir) {
    Files out;
    for (const std::string& name : list_dir(dir.path())) out[name] = read_file(dir / name);
    return out;
}

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class RenameCutShort : public testing::TestWithParam<CutCase> {};

TEST_P(RenameCutShort, IsTakenBack) {
    const CutCase& c = GetParam();
    TempDir dir;
    for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
    ASSERT_EQ(link((dir / c.to).c_str(), (dir / c.link).c_str()), 0);

    RunOptions o;
    o.cwd = dir.path();
    o.input = YES;
    RunResult r = run_detached(INSTALL_BIN, o);

    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(files_in(dir), c.after);
}

INSTANTIATE_TEST_SUITE_P(Renames, RenameCutShort, testing::ValuesIn(CASES), CaseNamed<&CutCase::name>());

}  // namespace
