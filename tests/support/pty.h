// A real program in a pseudo-terminal, its screen read back through
// libvterm, a terminal emulator library: what a person at the terminal
// would see.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

struct ScreenCellSeen {
    uint32_t ch;       // the character shown; ' ' for an empty cell
    int fg;            // colour index, or -1 for the terminal's default
    int bg;
};

class PtySession {
public:
    struct Options {
        int rows = 25;
        int cols = 80;
        std::string cwd;
        std::string stdout_path;   // standard output to this file, not the terminal
        bool stdin_from_pipe = false;
        std::string stdin_bytes;   // with stdin_from_pipe
        std::vector<std::string> args;
        // How the process starts, for the tests of its hygiene:
        bool stdout_reader_gone = false;   // standard output a pipe that nobody reads
        long file_size_limit = -1;         // RLIMIT_FSIZE in bytes; -1 none
        std::vector<int> ignored_signals;  // ignored, as under nohup
        // The terminal type the program is told (libvterm is an xterm);
        // empty: the test's own.
        std::string term = "xterm-256color";
        std::vector<std::string> env;      // more NAME=value for the program
        // Background colour erase: an erase or a scroll fills with the
        // current background, as libvterm always does.  Without it the
        // terminal is a model of one that fills with the default
        // background, as GNU screen's own type does.
        bool bce = true;
    };

    PtySession(const std::string& program, const Options& opts);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Another program in the same terminal, after this one has ended.
    void run_again(const std::string& program);

    void send(const std::string& bytes);
    // Bytes written to the terminal by someone other than the program.
    void write_to_terminal(const std::string& bytes);
    void signal(int sig);
    void resize(int rows, int cols);

    // Reads the terminal until pred holds; false after timeout_ms.
    bool wait_until(const std::function<bool()>& pred, int timeout_ms = 5000);
    bool wait_for_text(int row, const std::string& text, int timeout_ms = 5000);
    // Reads until the program ends; its exit status, or 128 + signal.
    int wait_exit(int timeout_ms = 10000);
    bool running();
    // The signal that ended the program; 0 when it exited.
    int exit_signal() const { return exit_signal_; }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // 1-based, as on the PC screen.
    ScreenCellSeen cell(int row, int col) const;
    std::string row_text(int row) const;          // UTF-8, trailing blanks removed
    int cursor_row() const;
    int cursor_col() const;
    // The pen that the next character would be drawn with: -1 is default.
    int pen_fg() const;
    int pen_bg() const;

    // The modes of the terminal as the program left them.
    termios modes() const;
    termios modes_at_start() const { return start_modes_; }

    const std::string& output() const { return output_; }
    const std::vector<std::string>& osc() const { return osc_; }

private:
    void start(const std::string& program);
    void pump(int timeout_ms);
    void show(const char* bytes, size_t len);
    void show_without_bce();

    Options opts_;
    int rows_, cols_;
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    int exit_signal_ = 0;
    termios start_modes_{};
    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    std::string output_;
    std::string held_;              // the start of a character or sequence not yet complete
    std::vector<std::string> osc_;
};

std::string utf8(uint32_t cp);
// True when the terminal modes that a program may change are equal.
bool same_modes(const termios& a, const termios& b);
