// The controlling terminal: its modes, its size, its signals and the waits
// for key bytes (tty.h); what is drawn, and what the keys mean, are
// screen.cpp's and keyboard.cpp's.  Output goes to /dev/tty (to standard
// error without one), never to standard output, so that standard output
// carries only what the program itself prints there.
//
// Modes: with keys, ICANON, ECHO, ECHONL and IEXTEN are cleared (no line
// editing, no echo, no Ctrl+V), and ICRNL, INLCR, IGNCR and IXON (Enter
// gives CR as on the PC; Ctrl+S and Ctrl+Q are keys).  ISIG stays, so the
// interrupt key (normally Ctrl+C) is the PC's Ctrl-Break: SIGINT.  OPOST
// stays as found: the console positions the cursor itself.
//
// Signals:
//   SIGINT             noted; the console acts on it at its next key read
//                      or write.  Ignored, where the parent ignored it; and
//                      where the parent blocked it, it stays blocked, and
//                      one that waits is no break
//   SIGWINCH           noted; the next frame is drawn for the new size
//   SIGTSTP            modes restored, the program stops; when continued,
//                      raw mode is back and the screen is drawn again
//   SIGCONT            raw mode again, screen drawn again
//                      (these three only with a terminal, where there are
//                      modes and a screen; otherwise they keep their
//                      default action)
//   every other signal whose default action ends the program (SIGTERM,
//   SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals, ...)
//                      modes restored, the console's last words (without
//                      a terminal, the text that waits, as much as
//                      standard error takes without waiting), then the
//                      program ends by the signal, as it would have; a
//                      signal ignored when the program started (nohup)
//                      stays ignored, and so do SIGPIPE and SIGXFSZ, which
//                      the start of the process ignores
//
// The one sequence written here is SGR 0 (ESC [ m), resetting the colours
// when a signal ends the program while they are changed; a normal end
// resets them in its last frame.
#include "tty.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "fd_write.h"

#if !defined(HAVE_PPOLL)
#error "the build must say whether ppoll exists (HAVE_PPOLL, cmake/posix_features.cmake)"
#endif

namespace tty {
namespace {

int tty_fd = -1;

// Up to two terminals take raw mode: the controlling one and standard
// input, when that is another terminal.
struct Saved {
    int fd;
    termios modes;
};
Saved saved[2];
int nsaved = 0;
bool raw_wanted = false;
bool keys_terminal = false;  // standard input is a terminal, which sends key sequences
void (*last_words)() = nullptr;  // the console's, given to start

volatile sig_atomic_t break_flag = 0;
// SIGINT was blocked or ignored when the program started: its parent
// keeps it from the program, and one that waits (a blocked signal stays
// pending even where it is ignored) breaks nothing.
bool break_blocked = false;
volatile sig_atomic_t resized_flag = 0;
volatile sig_atomic_t resumed_flag = 0;
volatile sig_atomic_t colours_changed = 0;

const char SGR_RESET[] = "\x1b[m";

void set_raw() {
    for (int i = 0; i < nsaved; ++i) {
        termios t = saved[i].modes;
        t.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL | IEXTEN));
        t.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR | IXON));
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(saved[i].fd, TCSANOW, &t);
    }
}

// fd is a terminal.
void save_modes(int fd) {
    if (nsaved == 2) return;
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    for (int i = 0; i < nsaved; ++i) {
        struct stat other;
        if (fstat(saved[i].fd, &other) == 0 && other.st_rdev == st.st_rdev) return;
    }
    if (tcgetattr(fd, &saved[nsaved].modes) != 0) return;
    saved[nsaved++].fd = fd;
}

// ---- Signal handlers --------------------------------------------------

void on_break(int) { break_flag = 1; }
void on_resize(int) { resized_flag = 1; }

void on_continue(int) {
    int keep = errno;
    if (raw_wanted) set_raw();
    resumed_flag = 1;
    errno = keep;
}

// The handler, nothing more blocked while it runs, and no SA_RESTART: a
// wait for keys returns to look at the flags.
struct sigaction action_of(void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    return sa;
}

void install(int sig, void (*handler)(int)) {
    const struct sigaction sa = action_of(handler);
    sigaction(sig, &sa, nullptr);
}

// The action, for a signal that stays ignored where the program's parent
// ignored it (nohup, `trap '' INT`, a background job of a shell without
// job control), as in any other program: one call sets the action and
// reads the old one, a second only where that was SIG_IGN.  True where
// the signal stays ignored.
bool set_unless_ignored(int sig, const struct sigaction& sa) {
    struct sigaction old;
    if (sigaction(sig, &sa, &old) != 0 || old.sa_handler != SIG_IGN) return false;
    sigaction(sig, &old, nullptr);
    return true;
}

void on_stop(int) {
    int keep = errno;
    restore();
    // Stop for real, with the default action; this returns on SIGCONT.
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    kill(getpid(), SIGTSTP);
    install(SIGTSTP, on_stop);
    errno = keep;
}

void on_fatal(int sig) {
    // The modes first: they matter more than the text.
    restore();
    last_words();  // set before any handler is
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void restore_at_exit() { restore(); }

// The signals whose default action ends the process, besides SIGINT and
// SIGPIPE and SIGXFSZ, which the start of the process ignores.
const int ENDING_SIGNALS[] = {
    SIGHUP, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Ending signals get on_fatal, unless they were ignored when the program
// started.  Every other signal waits while it runs: a stop and a resume
// in between would set raw mode again on the way out.  Every signal is
// held meanwhile: one that arrives between setting the handler and putting
// SIG_IGN back stays pending, and SIG_IGN discards it.
void install_all_fatal() {
    struct sigaction fatal = {};
    fatal.sa_handler = on_fatal;
    sigfillset(&fatal.sa_mask);
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    if (sigismember(&before, SIGINT) == 1) break_blocked = true;
    for (int sig : ENDING_SIGNALS) set_unless_ignored(sig, fatal);
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) set_unless_ignored(sig, fatal);
#endif
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

// ---- Start and end ----------------------------------------------------

bool start(bool keys, void (*words)()) {
    tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_fd >= 0 && !isatty(tty_fd)) {
        close(tty_fd);
        tty_fd = -1;
    }
    if (keys) {
        keys_terminal = isatty(STDIN_FILENO);
        if (tty_fd >= 0) save_modes(tty_fd);
        if (keys_terminal) save_modes(STDIN_FILENO);
        raw_wanted = true;
    }
    last_words = words;
    // Registered once, for every way out: exit, and the signals below.
    atexit(restore_at_exit);
    if (set_unless_ignored(SIGINT, action_of(on_break))) break_blocked = true;
    // Without a terminal there are no modes to give back and no screen to
    // draw again: a resize, a stop and a resume are nothing to the program.
    if (tty_fd >= 0 || nsaved > 0) {
        install(SIGWINCH, on_resize);
        install(SIGCONT, on_continue);
        install(SIGTSTP, on_stop);
    }
    // With or without a terminal: there are the last words to say.
    install_all_fatal();
    if (raw_wanted) set_raw();
    return tty_fd >= 0;
}

void restore() {
    int keep = errno;
    for (int i = nsaved - 1; i >= 0; --i) tcsetattr(saved[i].fd, TCSANOW, &saved[i].modes);
    if (tty_fd >= 0 && colours_changed) {
        colours_changed = 0;
        ssize_t ignored = write(tty_fd, SGR_RESET, sizeof SGR_RESET - 1);
        (void)ignored;
    }
    errno = keep;
}

void colours_in_use(bool in_use) { colours_changed = in_use; }

int fd() { return tty_fd; }

void window(int& rows, int& cols) {
    winsize ws = {};
    if (tty_fd >= 0 && ioctl(tty_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    } else {
        rows = 25;
        cols = 80;
    }
}

// ---- Output -----------------------------------------------------------

// A terminal that is gone has nothing more to show: the failure is not
// looked at.
void write_all(const uint8_t* bytes, size_t len) { ::write_all(tty_fd >= 0 ? tty_fd : STDERR_FILENO, bytes, len); }

void write_now(const uint8_t* bytes, size_t len) {
    int fd = tty_fd >= 0 ? tty_fd : STDERR_FILENO;
    // A pipe that poll calls writable takes PIPE_BUF bytes at once.
    while (len > 0) {
        pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return;
        size_t piece = len < PIPE_BUF ? len : PIPE_BUF;
        ssize_t n = write(fd, bytes, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        len -= size_t(n);
    }
}

// ---- Keys -------------------------------------------------------------

bool keys_from_terminal() { return keys_terminal; }

namespace {

// Waits until fd can be read, with mask as the signal mask while it waits
// (and only then): ppoll where the system has it, else pselect, the
// POSIX call that does the same.  The result is poll's: > 0 readable.
int wait_readable(int fd, const timespec* limit, const sigset_t* mask) {
#if HAVE_PPOLL
    pollfd p = {fd, POLLIN, 0};
    return ppoll(&p, 1, limit, mask);
#else
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    return pselect(fd + 1, &readable, nullptr, nullptr, limit, mask);
#endif
}

}  // namespace

Input read_keys(uint8_t* buf, size_t cap, size_t& got, int timeout_ms) {
    got = 0;
    // The flags are looked at with the signals held back, and the wait
    // lets them in only while it waits: a signal between the two is not
    // lost.
    sigset_t held, old;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGWINCH);
    sigaddset(&held, SIGCONT);
    sigprocmask(SIG_BLOCK, &held, &old);
    if (break_flag || resized_flag || resumed_flag) {
        sigprocmask(SIG_SETMASK, &old, nullptr);
        return Input::Signal;
    }
    timespec ts = {timeout_ms / 1000, long(timeout_ms % 1000) * 1000000L};
    int r = wait_readable(STDIN_FILENO, timeout_ms < 0 ? nullptr : &ts, &old);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (r < 0) return errno == EINTR ? Input::Signal : Input::End;
    if (r == 0) return Input::Timeout;
    ssize_t n = read(STDIN_FILENO, buf, cap);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Input::Signal;
    if (n <= 0) return Input::End;
    got = size_t(n);
    return Input::Bytes;
}

void discard_input() {
    if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
    if (tty_fd >= 0) tcflush(tty_fd, TCIFLUSH);
}

bool break_noted() { return break_flag != 0; }

bool break_held() {
    sigset_t waiting;
    return !break_blocked && sigpending(&waiting) == 0 && sigismember(&waiting, SIGINT) == 1;
}
void note_break() { break_flag = 1; }
void clear_break() { break_flag = 0; }

bool take_resized() {
    bool r = resized_flag != 0;
    resized_flag = 0;
    return r;
}

bool take_resumed() {
    bool r = resumed_flag != 0;
    resumed_flag = 0;
    return r;
}

}  // namespace tty
