// The command line of the POSIX programs: --help and --version answer on
// standard output and end with status 0, before the program does anything
// of its own; any other argument is ignored, as it always was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/pty.h"
#include "support/run.h"

namespace {

struct Program {
    const char* name;
    const char* path;
};
const Program PROGRAMS[] = {{"install", INSTALL_BIN}, {"wayfarer", WAYFARER_BIN}, {"palette", PALETTE_BIN}};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const char SAMPLE_CNF[] = "OPTIONS=color\r\nGRAPHICS=032 179 196\r\n";

// The text as a terminal receives it: its line ends become CR LF.
std::string as_on_terminal(const std::string& text) {
    std::string out;
    for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

// The program in a terminal, in a game directory with a configuration, and
// "y" waiting for the installer's question: what the terminal received is
// only the answer, and nothing in the directory changed.
std::string answer_in_terminal(const Program& p, const std::string& argument) {
    TempDir dir;
    write_file(dir / "NETHACK.CNF", SAMPLE_CNF);
    PtySession::Options o;
    o.cwd = dir.path();
    o.args = {argument};
    o.stdin_from_pipe = true;
    o.stdin_bytes = "y";
    PtySession t(p.path, o);
    EXPECT_EQ(t.wait_exit(), 0) << p.name << " " << argument;
    EXPECT_TRUE(t.osc().empty()) << p.name << " " << argument << ": no colour was to change";
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"NETHACK.CNF"}) << p.name << " " << argument;
    EXPECT_EQ(read_file(dir / "NETHACK.CNF"), SAMPLE_CNF) << p.name << " " << argument;
    return t.output();
}

// The program without a terminal, in the tests' own folder.
RunResult run_with(const Program& p, const std::vector<std::string>& args) {
    RunOptions o;
    o.args = args;
    return run_detached(p.path, o);
}

class CommandLine : public testing::TestWithParam<Program> {};

TEST_P(CommandLine, HelpTellsWhatWhereAndTheExitStatusesAndDoesNothingElse) {
    const Program& p = GetParam();
    RunResult r = run_with(p, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(std::string("Usage: ") + p.name + " [--help | --version]\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nRun it "), std::string::npos) << "where to run it:\n" << r.out;
    EXPECT_NE(r.out.find("\nExit status: 0"), std::string::npos) << r.out;
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << "a line wider than a terminal:\n" << r.out.substr(start, end - start);
    EXPECT_EQ(answer_in_terminal(p, "--help"), as_on_terminal(r.out));
}

TEST_P(CommandLine, VersionIsTheProjectsAndDoesNothingElse) {
    const Program& p = GetParam();
    RunResult r = run_with(p, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string want = std::string(p.name) + " (Glyphix tools) " GLYPHIX_VERSION "\n";
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(answer_in_terminal(p, "--version"), as_on_terminal(want));
}

// The first of the two decides; what comes before it does not matter.
TEST_P(CommandLine, TheFirstOfTheTwoDecides) {
    const Program& p = GetParam();
    RunResult r = run_with(p, {"extra", "--version", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(p.name) + " (Glyphix tools) " GLYPHIX_VERSION "\n");
}

// Any other argument, even one that looks like an option, changes nothing:
// the run is the run without arguments.
TEST_P(CommandLine, OtherArgumentsAreIgnored) {
    const Program& p = GetParam();
    auto run = [&](const std::vector<std::string>& args) {
        TempDir dir;
        write_file(dir / "NETHACK.CNF", SAMPLE_CNF);
        RunOptions o;
        o.cwd = dir.path();
        o.args = args;
        o.input = "y";
        RunResult r = run_detached(p.path, o);
        return std::vector<std::string>{std::to_string(r.status), r.out, r.err, read_file(dir / "NETHACK.CNF")};
    };
    std::vector<std::string> plain = run({});
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-h"}, {"--helps"}, {"help", "-V"}})
        EXPECT_EQ(run(args), plain) << p.name << " " << args[0];
}

INSTANTIATE_TEST_SUITE_P(Programs, CommandLine, testing::ValuesIn(PROGRAMS),
                         [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
