// The installer in a real 80x25 terminal: what a person sees, what the
// keys do, what is left on disk, and the terminal given back as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "expected_files.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/run.h"

namespace {

const char OLD_CNF[] = "# my settings\r\nOPTIONS=time,rawio\r\nGRAPHICS=1 2 3\r\n";
const char PROMPT[] = "Do you wish to continue? [yn] (y)";
const int PROMPT_ROW = 17;
const int AFTER_PROMPT = 35;   // the prompt is 34 characters, the last a blank

const std::vector<std::string> BANNER = {
    "",
    "Install for Glyphix version 2.3",
    "Written for NetHack version 3.1",
    "Glyphix (c) its authors, 1993-1994.",
    "Free to copy; comes with no warranty.",
    "",
    "This program will search your nethack.cnf file",
    "and make the necessary changes.  It will also",
    "create a batch file called NH.BAT that will",
    "enable the character set and run nethack for you.",
    "",
    "Your old nethack.cnf file will be saved as",
    "net-cnf.bak.  You should have copied all of the",
    "files in the Glyphix archive into your NetHack",
    "directory.",
    "",
};

const std::string CONVERTED = expected::converted({"# my settings", "OPTIONS=time,rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"});

const std::regex RUNTIME_ERROR_005(R"(Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");

class InstallTerminal : public testing::Test {
protected:
    void SetUp() override { write_file(dir_ / "nethack.cnf", OLD_CNF); }

    PtySession& start(PtySession::Options o = {}) {
        o.cwd = dir_.path();
        term_ = std::make_unique<PtySession>(INSTALL_BIN, o);
        EXPECT_TRUE(term_->wait_for_text(PROMPT_ROW, PROMPT)) << "the prompt shows before a key is read";
        return *term_;
    }

    void expect_files_converted() {
        EXPECT_EQ(read_file(dir_ / "nethack.cnf"), CONVERTED);
        EXPECT_EQ(read_file(dir_ / "net-cnf.bak"), OLD_CNF);
        EXPECT_EQ(read_file(dir_ / "nh.bat"), expected::NH_BAT);
    }

    // Standard output to a file outside the game directory.
    PtySession& start_redirected() {
        PtySession::Options o;
        o.stdout_path = stdout_file();
        return start(o);
    }
    std::string stdout_file() const { return elsewhere_ / "stdout"; }

    void expect_untouched() {
        EXPECT_EQ(list_dir(dir_.path()), std::vector<std::string>{"nethack.cnf"});
        EXPECT_EQ(read_file(dir_ / "nethack.cnf"), OLD_CNF);
    }

public:
    TempDir dir_;

protected:
    TempDir elsewhere_;
    std::unique_ptr<PtySession> term_;
};

TEST_F(InstallTerminal, BannerAndPrompt) {
    PtySession& t = start();
    for (int row = 1; row <= 16; ++row) EXPECT_EQ(t.row_text(row), BANNER[size_t(row - 1)]) << "row " << row;
    EXPECT_EQ(t.row_text(PROMPT_ROW), PROMPT);
    EXPECT_EQ(t.cursor_row(), PROMPT_ROW);
    EXPECT_EQ(t.cursor_col(), AFTER_PROMPT) << "the cursor waits after the prompt's blank";
    for (int row = 18; row <= 25; ++row) EXPECT_EQ(t.row_text(row), "") << "row " << row;
    // The installer writes in the colours it found: the terminal's own.
    for (int col = 1; col <= 40; ++col) {
        EXPECT_EQ(t.cell(2, col).fg, -1);
        EXPECT_EQ(t.cell(2, col).bg, -1);
    }
    t.send("n");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(InstallTerminal, YesConvertsAndReportsEachStep) {
    PtySession& t = start();
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(PROMPT_ROW), std::string(PROMPT) + " Y") << "the echo is the capital letter";
    const std::vector<std::string> lines = {
        "",
        "Saving NETHACK.CNF to NET-CNF.BAK",
        "Scanning nethack.cnf file...",
        "Done converting NETHACK.CNF file.",
        "Creating the NH.BAT file...",
        "NH.BAT created.",
        "Instalation complete.",
    };
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(t.row_text(18 + int(i)), lines[i]) << "row " << 18 + i;
    for (int row = 1; row <= 16; ++row) EXPECT_EQ(t.row_text(row), BANNER[size_t(row - 1)]) << "nothing is cleared at the end";
    EXPECT_EQ(t.cursor_row(), 25);
    EXPECT_EQ(t.cursor_col(), 1);
    expect_files_converted();
}

// A terminal type without cursor addressing: the dialogue as plain text,
// no control sequence, and the key still read from the terminal.
TEST_F(InstallTerminal, ADumbTerminalGetsPlainTextAndGivesKeys) {
    PtySession::Options o;
    o.term = "dumb";
    PtySession& t = start(o);
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.output().find('\x1b'), std::string::npos) << "no control sequence";
    EXPECT_EQ(t.row_text(PROMPT_ROW), std::string(PROMPT) + " Y");
    EXPECT_EQ(t.row_text(24), "Instalation complete.");
    expect_files_converted();
}

// A terminal of fewer than 25 rows shows the part of the screen that holds
// the cursor, as if it had scrolled: the question when it is asked, and at
// the end the last line, with the cursor on a fresh line below it.
struct ShortTerminal {
    int rows, cols;
};

void PrintTo(const ShortTerminal& s, std::ostream* os) { *os << s.cols << "x" << s.rows; }

class InstallOnAShortTerminal : public InstallTerminal, public testing::WithParamInterface<ShortTerminal> {};

TEST_P(InstallOnAShortTerminal, TheQuestionAndTheLastLineShow) {
    const ShortTerminal size = GetParam();
    PtySession::Options o;
    o.rows = size.rows;
    o.cols = size.cols;
    o.cwd = dir_.path();
    term_ = std::make_unique<PtySession>(INSTALL_BIN, o);
    PtySession& t = *term_;
    // The question's row is the last one shown, or row 17 where it fits.
    int question_row = std::min(PROMPT_ROW, size.rows);
    ASSERT_TRUE(t.wait_for_text(question_row, PROMPT)) << "the question is visible";
    EXPECT_EQ(t.cursor_row(), question_row);
    EXPECT_EQ(t.cursor_col(), AFTER_PROMPT);
    EXPECT_EQ(t.row_text(question_row - 1), BANNER[size_t(PROMPT_ROW - 2)]) << "the banner runs on above it";
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(size.rows - 1), "Instalation complete.");
    EXPECT_EQ(t.row_text(size.rows - 2), "NH.BAT created.");
    EXPECT_EQ(t.row_text(size.rows), "");
    EXPECT_EQ(t.cursor_row(), size.rows) << "the cursor on a fresh line, below the last one";
    EXPECT_EQ(t.cursor_col(), 1);
    EXPECT_EQ(t.row_text(size.rows - 8), std::string(PROMPT) + " Y") << "the answer above the report";
    expect_files_converted();
}

INSTANTIATE_TEST_SUITE_P(Sizes, InstallOnAShortTerminal,
                         testing::Values(ShortTerminal{24, 80}, ShortTerminal{20, 60}, ShortTerminal{15, 80}),
                         [](const testing::TestParamInfo<ShortTerminal>& info) {
                             return std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows);
                         });

// After a resize the terminal may hold anything outside the 80x25 screen
// (GNU screen redraws only what it had): it is all cleared.
TEST_F(InstallTerminal, AfterAResizeNothingIsLeftOutsideTheScreen) {
    PtySession::Options o;
    o.rows = 30;
    o.cols = 100;
    PtySession& t = start(o);
    t.write_to_terminal("\x1b[28;3Hstale below\x1b[4;85Hstale right");
    ASSERT_TRUE(t.wait_for_text(28, "stale below"));
    t.resize(32, 100);
    // The frame after the resize may reach the terminal in more than one
    // read: wait for the whole of it, then look at each part.
    EXPECT_TRUE(t.wait_until([&] {
        return t.row_text(28).empty() && t.row_text(4).find("stale") == std::string::npos &&
               t.row_text(PROMPT_ROW) == PROMPT && t.row_text(2) == BANNER[1] && t.cursor_row() == PROMPT_ROW &&
               t.cursor_col() == AFTER_PROMPT;
    })) << "row 28: " << t.row_text(28) << "; row 4: " << t.row_text(4);
    EXPECT_EQ(t.row_text(PROMPT_ROW), PROMPT);
    for (int row = 1; row <= 16; ++row) EXPECT_EQ(t.row_text(row), BANNER[size_t(row - 1)]) << "row " << row;
    EXPECT_EQ(t.cursor_row(), PROMPT_ROW);
    EXPECT_EQ(t.cursor_col(), AFTER_PROMPT);
    t.send("n");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST_F(InstallTerminal, NoTouchesNothing) {
    struct stat before;
    stat((dir_ / "nethack.cnf").c_str(), &before);
    PtySession& t = start();
    t.send("N");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(PROMPT_ROW), std::string(PROMPT) + " N");
    EXPECT_EQ(t.row_text(18), "");
    EXPECT_EQ(t.row_text(19), "Quitting...");
    EXPECT_EQ(t.row_text(20), "");
    expect_untouched();
    struct stat after;
    stat((dir_ / "nethack.cnf").c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

struct RejectedKey {
    const char* what;
    std::string bytes;
};

void PrintTo(const RejectedKey& k, std::ostream* os) { *os << k.what; }

class Rejected : public InstallTerminal, public testing::WithParamInterface<RejectedKey> {};

// The rejected key is followed at once by Shift+F6, which gives 0 and
// then scan code 59h, the code of "Y": the echo of that Y must be the
// first change on the screen, so the rejected key changed nothing.
TEST_P(Rejected, KeyIsIgnoredWithoutEchoThenShiftF6IsYes) {
    PtySession& t = start();
    ASSERT_TRUE(t.wait_until([&] { return t.cursor_col() == AFTER_PROMPT; }));
    auto screen = [&] {
        std::vector<std::string> rows;
        for (int r = 1; r <= t.rows(); ++r) rows.push_back(t.row_text(r));
        rows.push_back("cursor " + std::to_string(t.cursor_row()) + "," + std::to_string(t.cursor_col()));
        return rows;
    };
    const std::vector<std::string> before = screen();
    t.send(GetParam().bytes + "\x1b[17;2~");
    std::vector<std::string> first_change;
    ASSERT_TRUE(t.wait_until([&] {
        first_change = screen();
        return first_change != before;
    }));
    EXPECT_EQ(first_change[PROMPT_ROW - 1], std::string(PROMPT) + " Y") << "the first change is the echo of Y";
    for (int r = 1; r < PROMPT_ROW; ++r) EXPECT_EQ(first_change[size_t(r - 1)], before[size_t(r - 1)]) << "row " << r;
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(PROMPT_ROW), std::string(PROMPT) + " Y");
    EXPECT_EQ(t.output().find('\a'), std::string::npos) << "no sound";
    expect_files_converted();
}

INSTANTIATE_TEST_SUITE_P(Keys, Rejected,
                         testing::Values(RejectedKey{"Enter", "\r"}, RejectedKey{"letter q", "q"},
                                         RejectedKey{"space", " "}, RejectedKey{"F1", "\x1bOP"},
                                         RejectedKey{"F5", "\x1b[15~"}, RejectedKey{"cursor up", "\x1b[A"},
                                         RejectedKey{"PgDn", "\x1b[6~"},
                                         RejectedKey{"Esc then Ctrl+A typed quickly", "\x1b\x01"},
                                         RejectedKey{"Alt+Y", "\x1by"}, RejectedKey{"Ctrl+F6", "\x1b[17;5~"},
                                         RejectedKey{"e acute", "\xc3\xa9"}, RejectedKey{"euro sign", "\xe2\x82\xac"},
                                         RejectedKey{"a mouse report", "\x1b[<0;3;4M"}),
                         CaseNamed<&RejectedKey::what>());

TEST_F(InstallTerminal, LinuxConsoleShiftF6IsYes) {
    PtySession& t = start();
    t.send("\x1b[29~");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(PROMPT_ROW), std::string(PROMPT) + " Y");
}

TEST_F(InstallTerminal, MissingConfiguration) {
    std::remove((dir_ / "nethack.cnf").c_str());
    PtySession& t = start();
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_EQ(t.row_text(19), "Error: Can't find NETHACK.CNF.");
    EXPECT_EQ(t.row_text(20), "       Make sure that you have a NETHACK.CNF file");
    EXPECT_EQ(t.row_text(21), "       and the install program is being run from");
    EXPECT_EQ(t.row_text(22), "       the NetHack directory.");
    EXPECT_EQ(t.row_text(23), "") << "no NH.BAT, no closing line";
    EXPECT_TRUE(list_dir(dir_.path()).empty());
}

// The launcher cannot be replaced: the run says so after "Creating the
// NH.BAT file...", and nothing has changed.
TEST_F(InstallTerminal, ReadOnlyLauncherStopsWithRuntimeError5AndChangesNothing) {
    write_file(dir_ / "NH.BAT", "old launcher\r\n");
    chmod((dir_ / "NH.BAT").c_str(), 0444);
    const std::vector<std::string> before = list_dir(dir_.path());
    PtySession& t = start_redirected();
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 5);
    EXPECT_EQ(t.row_text(22), "Creating the NH.BAT file...");
    EXPECT_EQ(t.row_text(23), "") << "no \"NH.BAT created.\", no closing line";
    std::string out = read_file(stdout_file());
    EXPECT_TRUE(std::regex_match(out, RUNTIME_ERROR_005)) << out;
    EXPECT_EQ(list_dir(dir_.path()), before) << "no file made, none left";
    EXPECT_EQ(read_file(dir_ / "nethack.cnf"), OLD_CNF);
    EXPECT_EQ(read_file(dir_ / "NH.BAT"), "old launcher\r\n");
}

TEST_F(InstallTerminal, RuntimeErrorShowsAtTheCursorWhenNotRedirected) {
    write_file(dir_ / "nh.bat", "x");
    chmod((dir_ / "nh.bat").c_str(), 0444);
    PtySession& t = start();
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 5);
    EXPECT_TRUE(std::regex_match(t.row_text(23) + "\r\n", RUNTIME_ERROR_005)) << t.row_text(23);
}

TEST_F(InstallTerminal, BreakAtThePrompt) {
    PtySession& t = start();
    t.send("\x03");  // the terminal's interrupt key
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_EQ(t.row_text(PROMPT_ROW), std::string(PROMPT) + " ^C");
    EXPECT_EQ(t.cursor_row(), PROMPT_ROW + 1);
    EXPECT_EQ(t.cursor_col(), 1);
    EXPECT_EQ(t.output().find("Runtime error"), std::string::npos);
    expect_untouched();
}

TEST_F(InstallTerminal, RedirectedStandardOutputStillShowsTheDialogue) {
    PtySession& t = start_redirected();
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(24), "Instalation complete.");
    EXPECT_EQ(read_file(stdout_file()), "");
}

TEST_F(InstallTerminal, KeysFromAPipeWhileTheScreenIsTheTerminal) {
    PtySession::Options o;
    o.stdin_from_pipe = true;
    o.stdin_bytes = "y\n";
    o.cwd = dir_.path();
    PtySession t(INSTALL_BIN, o);
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(2), "Install for Glyphix version 2.3");
    EXPECT_EQ(t.row_text(PROMPT_ROW), std::string(PROMPT) + " Y");
    EXPECT_EQ(t.row_text(24), "Instalation complete.");
    expect_files_converted();
}

// ---- The terminal given back --------------------------------------------

struct Ending {
    const char* what;
    std::function<void(InstallTerminal&, PtySession&)> act;
    int status;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.what; }

class Endings : public InstallTerminal, public testing::WithParamInterface<Ending> {};

TEST_P(Endings, TerminalModesAndColoursComeBack) {
    PtySession& t = start();
    EXPECT_FALSE(same_modes(t.modes(), t.modes_at_start())) << "raw mode while the dialogue runs";
    EXPECT_EQ(t.modes().c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(t.modes().c_lflag & ISIG, 0u) << "the interrupt key stays the break";
    GetParam().act(*this, t);
    EXPECT_EQ(t.wait_exit(), GetParam().status);
    EXPECT_TRUE(same_modes(t.modes(), t.modes_at_start()));
    EXPECT_EQ(t.pen_fg(), -1);
    EXPECT_EQ(t.pen_bg(), -1);
    EXPECT_EQ(t.row_text(2), "Install for Glyphix version 2.3") << "the screen stays";
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, Endings,
    testing::Values(
        Ending{"yes", [](InstallTerminal&, PtySession& t) { t.send("y"); }, 0},
        Ending{"no", [](InstallTerminal&, PtySession& t) { t.send("n"); }, 0},
        Ending{"missing configuration",
               [](InstallTerminal& f, PtySession& t) {
                   std::remove((f.dir_ / "nethack.cnf").c_str());
                   t.send("y");
               },
               1},
        Ending{"runtime error",
               [](InstallTerminal& f, PtySession& t) {
                   write_file(f.dir_ / "nh.bat", "");
                   chmod((f.dir_ / "nh.bat").c_str(), 0444);
                   t.send("y");
               },
               5},
        Ending{"break", [](InstallTerminal&, PtySession& t) { t.send("\x03"); }, 255}),
    CaseNamed<&Ending::what>());

TEST_F(InstallTerminal, StoppedWithCtrlZTheShellGetsItsTerminalBack) {
    PtySession& t = start();
    t.signal(SIGTSTP);
    EXPECT_TRUE(t.wait_until([&] { return same_modes(t.modes(), t.modes_at_start()); }, 3000))
        << "modes restored while stopped";
    t.send("\x1b[2J");  // what the shell might do to the screen meanwhile
    t.wait_until([] { return false; }, 50);
    t.signal(SIGCONT);
    EXPECT_TRUE(t.wait_until([&] { return (t.modes().c_lflag & ICANON) == 0; }, 3000)) << "raw mode again";
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.row_text(2), "Install for Glyphix version 2.3") << "the screen drawn again";
    EXPECT_EQ(t.row_text(PROMPT_ROW), std::string(PROMPT) + " Y");
    EXPECT_EQ(t.row_text(24), "Instalation complete.");
}

// ---- Signals that end the program -----------------------------------------

struct EndingSignal {
    const char* what;
    int sig;
    bool ends;   // false: ignored by the program, which goes on
};

void PrintTo(const EndingSignal& e, std::ostream* os) { *os << e.what; }

class EndingSignals : public InstallTerminal, public testing::WithParamInterface<EndingSignal> {};

// Every signal whose default action ends the program, sent at the prompt:
// the terminal's modes come back, then the program ends by that very
// signal, as a shell sees it, and no file has changed.  SIGPIPE and SIGXFSZ
// are ignored, so that a failing write gives its error code instead; and
// signals whose default is to be ignored stay so.
TEST_P(EndingSignals, GiveTheTerminalBackAndEndByTheSignal) {
    if (!signal_can_be_sent(GetParam().sig))
        GTEST_SKIP() << GetParam().what << " cannot be sent here (qemu-user keeps it)";
    PtySession& t = start();
    ASSERT_FALSE(same_modes(t.modes(), t.modes_at_start())) << "raw mode while the dialogue runs";
    t.signal(GetParam().sig);
    if (GetParam().ends) {
        EXPECT_EQ(t.wait_exit(), 128 + GetParam().sig);
        EXPECT_EQ(t.exit_signal(), GetParam().sig) << "ended by the signal, not by an exit status";
        EXPECT_TRUE(same_modes(t.modes(), t.modes_at_start())) << "the terminal's modes given back";
        EXPECT_EQ(t.pen_fg(), -1);
        EXPECT_EQ(t.pen_bg(), -1);
        EXPECT_EQ(t.row_text(2), "Install for Glyphix version 2.3") << "the screen stays";
        expect_untouched();
    } else {
        t.send("y");
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_EQ(t.row_text(24), "Instalation complete.");
        expect_files_converted();
    }
}

INSTANTIATE_TEST_SUITE_P(
    AtThePrompt, EndingSignals,
    testing::Values(EndingSignal{"SIGHUP", SIGHUP, true}, EndingSignal{"SIGQUIT", SIGQUIT, true},
                    EndingSignal{"SIGTERM", SIGTERM, true}, EndingSignal{"SIGUSR1", SIGUSR1, true},
                    EndingSignal{"SIGUSR2", SIGUSR2, true}, EndingSignal{"SIGALRM", SIGALRM, true},
                    EndingSignal{"SIGVTALRM", SIGVTALRM, true}, EndingSignal{"SIGPROF", SIGPROF, true},
                    EndingSignal{"SIGXCPU", SIGXCPU, true}, EndingSignal{"SIGABRT", SIGABRT, true},
                    EndingSignal{"SIGTRAP", SIGTRAP, true}, EndingSignal{"SIGSYS", SIGSYS, true},
                    EndingSignal{"SIGILL", SIGILL, true}, EndingSignal{"SIGFPE", SIGFPE, true},
                    EndingSignal{"SIGSEGV", SIGSEGV, true}, EndingSignal{"SIGBUS", SIGBUS, true},
                    EndingSignal{"SIGIO", SIGIO, true}, EndingSignal{"SIGPWR", SIGPWR, true},
                    EndingSignal{"SIGSTKFLT", SIGSTKFLT, true}, EndingSignal{"SIGRTMIN", SIGRTMIN, true},
                    EndingSignal{"SIGRTMIN_3", SIGRTMIN + 3, true}, EndingSignal{"SIGRTMAX", SIGRTMAX, true},
                    EndingSignal{"SIGPIPE", SIGPIPE, false}, EndingSignal{"SIGXFSZ", SIGXFSZ, false},
                    EndingSignal{"SIGURG", SIGURG, false}, EndingSignal{"SIGCHLD", SIGCHLD, false}),
    [](const testing::TestParamInfo<EndingSignal>& info) { return std::string(info.param.what); });

// The quit key of the terminal (Ctrl+\) makes the terminal itself send
// SIGQUIT to the program.
TEST_F(InstallTerminal, QuitKeyGivesTheTerminalBackAndEndsBySigquit) {
    PtySession& t = start();
    ASSERT_EQ(t.modes_at_start().c_cc[VQUIT], '\x1c') << "Ctrl+\\ is the terminal's quit key";
    t.send("\x1c");
    EXPECT_EQ(t.wait_exit(), 128 + SIGQUIT);
    EXPECT_EQ(t.exit_signal(), SIGQUIT);
    EXPECT_TRUE(same_modes(t.modes(), t.modes_at_start()));
    EXPECT_EQ(t.row_text(PROMPT_ROW).rfind(PROMPT, 0), 0u);
    expect_untouched();
}

// A signal that was ignored when the program started (nohup) stays ignored.
TEST_F(InstallTerminal, HangupIgnoredAtStartStaysIgnored) {
    PtySession::Options o;
    o.ignored_signals = {SIGHUP};
    PtySession& t = start(o);
    t.signal(SIGHUP);
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 0);
    expect_files_converted();
}

// ---- How the process starts -----------------------------------------------

// The run-time error message goes to a pipe that nobody reads: the program
// still ends with the error's code, not by SIGPIPE, and gives the terminal
// back.
TEST_F(InstallTerminal, RuntimeErrorIntoABrokenPipeStillEndsWithItsCode) {
    write_file(dir_ / "NH.BAT", "old launcher\r\n");
    chmod((dir_ / "NH.BAT").c_str(), 0444);
    PtySession::Options o;
    o.stdout_reader_gone = true;
    PtySession& t = start(o);
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 5);
    EXPECT_EQ(t.exit_signal(), 0);
    EXPECT_TRUE(same_modes(t.modes(), t.modes_at_start()));
    EXPECT_EQ(read_file(dir_ / "nethack.cnf"), OLD_CNF) << "nothing changed";
    EXPECT_EQ(read_file(dir_ / "NH.BAT"), "old launcher\r\n");
}

// A file size limit too small for the new configuration: disk full (101),
// not SIGXFSZ; the terminal given back, and the old files as they were.
TEST_F(InstallTerminal, FileSizeLimitIsDiskFull) {
    PtySession::Options o;
    o.file_size_limit = sizeof OLD_CNF;
    PtySession& t = start(o);
    t.send("y");
    EXPECT_EQ(t.wait_exit(), 101);
    EXPECT_EQ(t.exit_signal(), 0);
    EXPECT_TRUE(same_modes(t.modes(), t.modes_at_start()));
    EXPECT_TRUE(std::regex_match(t.row_text(21) + "\r\n", std::regex(R"(Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)")))
        << t.row_text(21);
    EXPECT_EQ(read_file(dir_ / "nethack.cnf"), OLD_CNF);
    EXPECT_FALSE(file_exists(dir_ / "net-cnf.bak"));
    EXPECT_FALSE(file_exists(dir_ / "nh.bat"));
}

// ---- No controlling terminal ---------------------------------------------

// The installer without a terminal, keys from a pipe, in a directory with
// the old configuration.
RunResult install_detached(const TempDir& dir, const std::string& keys) {
    write_file(dir / "nethack.cnf", OLD_CNF);
    RunOptions o;
    o.cwd = dir.path();
    o.input = keys;
    return run_detached(INSTALL_BIN, o);
}

TEST(InstallDetached, ScreenGoesToStandardErrorAsPlainText) {
    TempDir dir;
    RunResult r = install_detached(dir, "xy");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    std::string expect;
    for (const auto& l : BANNER) expect += l + "\n";
    expect += std::string(PROMPT) + " Y\n\nSaving NETHACK.CNF to NET-CNF.BAK\nScanning nethack.cnf file...\n"
              "Done converting NETHACK.CNF file.\nCreating the NH.BAT file...\nNH.BAT created.\n"
              "Instalation complete.\n";
    EXPECT_EQ(r.err, expect);
}

TEST(InstallDetached, EndOfInputAtThePromptEndsAsABreak) {
    TempDir dir;
    for (const char* input : {"", "q\r"}) {
        RunResult r = install_detached(dir, input);
        EXPECT_EQ(r.status, 255) << "input \"" << input << "\"";
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(r.err.size() - 4), " ^C\n");
    }
    EXPECT_EQ(list_dir(dir.path()), std::vector<std::string>{"nethack.cnf"});
}

TEST(InstallDetached, ByteThreeFromAPipeIsARejectedKey) {
    TempDir dir;
    RunResult r = install_detached(dir, "\x03n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(std::string(PROMPT) + " N\n\nQuitting...\n"), std::string::npos) << r.err;
}

// ---- How the text goes out without a terminal -----------------------------

// One call on a standard stream, as the stream shim records it.
struct StreamCall {
    std::string call;   // "write" or "read"
    int fd;
    std::string bytes;
    bool operator==(const StreamCall&) const = default;
};

void PrintTo(const StreamCall& c, std::ostream* os) {
    *os << c.call << "(" << c.fd << ", " << testing::PrintToString(c.bytes) << ")";
}

std::vector<StreamCall> stream_calls(const std::string& log) {
    const std::string s = file_exists(log) ? read_file(log) : "";
    std::vector<StreamCall> calls;
    for (size_t at = 0; at < s.size();) {
        const size_t head_end = s.find('\n', at);
        std::istringstream head(s.substr(at, head_end - at));
        StreamCall c;
        size_t n = 0;
        head >> c.call >> c.fd >> n;
        c.bytes = s.substr(head_end + 1, n);
        calls.push_back(c);
        at = head_end + 1 + n + 1;
    }
    return calls;
}

std::string banner_and_prompt() {
    std::string s;
    for (const auto& l : BANNER) s += l + "\n";
    return s + PROMPT + " ";
}

const char CONVERSION_LINES[] =
    "Saving NETHACK.CNF to NET-CNF.BAK\nScanning nethack.cnf file...\nDone converting NETHACK.CNF file.\n"
    "Creating the NH.BAT file...\n";

// A read-only NH.BAT stops the run with 5 after the conversion.
void make_launcher_read_only(const TempDir& dir) {
    write_file(dir / "nh.bat", "old launcher\r\n");
    chmod((dir / "nh.bat").c_str(), 0444);
}

// Without a terminal the dialogue waits until a key is read or the
// program ends, and goes out there in one write; the run-time error's
// message on standard output follows the text before it.
TEST(InstallDetached, TheTextGoesOutInOneWriteBeforeEachKeyReadAndAtTheEnd) {
    const std::string shown_first = banner_and_prompt();
    const std::string message = "<run-time error 005>";
    struct Case {
        const char* what;
        const char* keys;
        bool read_only_launcher;
        std::vector<StreamCall> calls;
    };
    const Case cases[] = {
        {"a rejected key, then yes", "xy", false,
         {{"write", 2, shown_first}, {"read", 0, "x"}, {"read", 0, "y"},
          {"write", 2, std::string("Y\n\n") + CONVERSION_LINES + "NH.BAT created.\nInstalation complete.\n"}}},
        {"no", "n", false, {{"write", 2, shown_first}, {"read", 0, "n"}, {"write", 2, "N\n\nQuitting...\n"}}},
        {"a run-time error", "y", true,
         {{"write", 2, shown_first}, {"read", 0, "y"}, {"write", 2, std::string("Y\n\n") + CONVERSION_LINES},
          {"write", 1, message}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.read_only_launcher) make_launcher_read_only(dir);
        const std::string log = dir.path() + ".streams";
        write_file(dir / "nethack.cnf", OLD_CNF);
        RunOptions o;
        o.cwd = dir.path();
        o.input = c.keys;
        o.env = {"LD_PRELOAD=" STREAMSHIM_LIB, "STREAM_LOG=" + log};
        RunResult r = run_detached(INSTALL_BIN, o);
        EXPECT_EQ(r.status, c.read_only_launcher ? 5 : 0);
        std::vector<StreamCall> calls = stream_calls(log);
        for (StreamCall& call : calls)
            if (call.fd == STDOUT_FILENO && std::regex_match(call.bytes, RUNTIME_ERROR_005)) call.bytes = message;
        EXPECT_EQ(calls, c.calls);
        std::remove(log.c_str());
    }
}

// Standard error and output into one pipe (2>&1): the run-time error's
// message comes after all of the dialogue before it.
TEST(InstallDetached, OnOneStreamTheRunTimeErrorComesAfterTheDialogue) {
    TempDir dir;
    write_file(dir / "nethack.cnf", OLD_CNF);
    make_launcher_read_only(dir);
    RunOptions o;
    o.cwd = dir.path();
    o.input = "y";
    o.errors_to_output = true;
    RunResult r = run_detached(INSTALL_BIN, o);
    EXPECT_EQ(r.status, 5);
    const std::string dialogue = banner_and_prompt() + "Y\n\n" + CONVERSION_LINES;
    ASSERT_EQ(r.out.substr(0, dialogue.size()), dialogue);
    EXPECT_TRUE(std::regex_match(r.out.substr(dialogue.size()), RUNTIME_ERROR_005)) << r.out;
}

// Standard output and error closed (">&- 2>&-") and no terminal: the
// screen text and the run-time error message go nowhere, and never into
// a file the program opens under their numbers.
TEST(InstallDetached, ClosedStandardOutputAndErrorLandInNoFile) {
    struct Case {
        const char* what;
        bool read_only_launcher;
        int status;
    };
    for (const Case& c : {Case{"a whole run", false, 0}, Case{"a run-time error", true, 5}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_file(dir / "nethack.cnf", OLD_CNF);
        if (c.read_only_launcher) {
            write_file(dir / "nh.bat", "old launcher\r\n");
            chmod((dir / "nh.bat").c_str(), 0444);
        }
        RunOptions o;
        o.cwd = dir.path();
        o.input = "y";
        o.args = {"-c", "exec \"$@\" >&- 2>&-", "sh"};
        for (const std::string& word : command_for(INSTALL_BIN)) o.args.push_back(word);
        RunResult r = run_detached("/bin/sh", o);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out + r.err, "");
        EXPECT_EQ(read_file(dir / "nethack.cnf"), c.read_only_launcher ? OLD_CNF : CONVERTED);
        EXPECT_EQ(read_file(dir / "nh.bat"), c.read_only_launcher ? "old launcher\r\n" : expected::NH_BAT);
        if (!c.read_only_launcher) {
            EXPECT_EQ(read_file(dir / "net-cnf.bak"), OLD_CNF);
        }
    }
}

}  // namespace
