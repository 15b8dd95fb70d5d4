// Starting programs from the tests and benchmarks: one way to fork and
// exec a child with its folder, environment, standard streams and
// terminal set up, and to collect its exit status; and on top of it a
// program run as a user would from a script: in a directory, with no
// controlling terminal, standard input from given bytes, and its output
// and exit status collected.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// ---- Children ----------------------------------------------------------------

// Where one standard stream of a child comes from or goes to.
struct Stream {
    enum Kind { Inherit, Fd, File, Null, Closed, Output, Unread } kind = Inherit;
    int fd = -1;           // Fd
    std::string path;      // File: read for input; created or truncated for output

    static Stream from_fd(int fd) { return {Fd, fd, {}}; }
    static Stream file(const std::string& path) { return {File, -1, path}; }
    static Stream null() { return {Null, -1, {}}; }
    static Stream closed() { return {Closed, -1, {}}; }
    // Standard error only: the same as the child's standard output (2>&1).
    static Stream output() { return {Output, -1, {}}; }
    // Output only: a pipe whose reading end is already closed.
    static Stream unread() { return {Unread, -1, {}}; }
};

struct ChildSpec {
    std::vector<std::string> argv;    // argv[0]: a path, or a name looked up in PATH
    std::string cwd;                  // empty: the parent's
    std::vector<std::string> env;     // NAME=value, added to the parent's, less STY and TMUX
    bool new_session = true;          // no controlling terminal, unless terminal is set
    int terminal = -1;                // a pseudo-terminal's slave: the controlling terminal
    Stream in, out, err;
    // How the process starts, for the tests of its hygiene:
    long file_size_limit = -1;        // RLIMIT_FSIZE in bytes; -1 none
    std::vector<int> ignored_signals; // ignored, as under nohup
    std::vector<int> blocked_signals; // blocked, as a parent may leave them
    int umask_bits = -1;              // the file mode creation mask; -1 the parent's
};

// Exit statuses of a child that could not start.
enum : int { EXIT_NO_FOLDER = 126, EXIT_NO_PROGRAM = 127 };

// Forks and execs.  The child starts as from a shell: every signal at its
// default action (but ignored_signals) and none blocked (but
// blocked_signals), no descriptor of the parent's beyond the three
// streams, and no core files (in the tests' directories, from the signals
// that make them).
//
// A test of a build for another processor runs under qemu-user, in which
// a program cannot start another of its processor (the kernel runs only
// the machine's own, there being no binfmt_misc).  There the tests'
// environment names the emulator, its words separated by blanks, in
// TEST_EMULATOR_VARIABLE (tests/CMakeLists.txt sets it from the toolchain
// file's CMAKE_CROSSCOMPILING_EMULATOR), and a program named by a path
// whose ELF class, byte order and machine are the test's own starts
// through it.  Its LD_PRELOAD goes to the emulator as -E LD_PRELOAD=...,
// for the program, not the emulator; a file descriptor or two more are the
// emulator's own.
pid_t spawn(const ChildSpec& spec);
inline constexpr char TEST_EMULATOR_VARIABLE[] = "GLYPHIX_TEST_EMULATOR";
// The words that start the program as spawn starts it: the emulator's
// first where it takes one.  For a command line that a shell runs.
std::vector<std::string> command_for(const std::string& program);
// Whether a signal can be sent here: qemu-user keeps the highest
// real-time signals for itself, and refuses to send them (EINVAL).
bool signal_can_be_sent(int sig);

// The status a shell shows: the exit status, or 128 + the signal.
int shell_status(int wait_status);
// Waits for the child to end; usage, when given, gets its resource use.
int wait_child(pid_t pid, rusage* usage = nullptr);
// The child's wait status (waitpid's) if it has ended, without waiting.
std::optional<int> child_ended(pid_t pid);
// Waits at most limit; then kills the child and gives nothing.
std::optional<int> wait_child_for(pid_t pid, std::chrono::milliseconds limit);

// ---- A program run from a script -------------------------------------------

struct RunResult {
    int status = -1;         // exit status, or 128 + signal
    std::string out;         // standard output
    std::string err;         // standard error
};

struct RunOptions {
    std::string cwd;
    std::string input;                 // standard input; closed after it
    std::vector<std::string> args;     // after the program's name
    std::vector<std::string> env;      // extra NAME=value
    bool stdin_closed = false;         // no standard input at all
    bool errors_to_output = false;     // standard error into standard output's pipe (2>&1)
    std::vector<int> ignored_signals;  // as in ChildSpec
    std::vector<int> blocked_signals;
    int umask_bits = -1;
};

RunResult run_detached(const std::string& program, const RunOptions& opts);
