// Starting and ending a program on POSIX.  The terminal is given back by
// the handler that the console registered with atexit when it started.
//
// At start, before main:
//   - standard input, output and error that are closed are opened on
//     /dev/null (or, without it, the root directory), so that no file the
//     program opens takes their numbers and receives what is meant for
//     them;
//   - SIGPIPE and SIGXFSZ are ignored: a write to a pipe that nobody reads
//     fails with EPIPE, and a write past the file size limit with EFBIG
//     (disk full), and the program ends through its own error path.
#include "program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "console_posix.h"
#include "fd_write.h"

namespace {

// DOS's own code for "too many open files": no descriptor is left even
// for the standard ones.
constexpr int EXIT_NO_DESCRIPTOR = 4;

sigset_t held_from;
void (*exit_step)() = nullptr;

__attribute__((constructor)) void start_process() {
    // One call looks at all three: poll marks a number that is not open
    // with POLLNVAL.  Where it fails, each is asked on its own.
    pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    bool looked = poll(standard, sizeof standard / sizeof standard[0], 0) >= 0;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        bool closed = looked ? (standard[fd].revents & POLLNVAL) != 0
                             : fcntl(fd, F_GETFD) == -1 && errno == EBADF;
        if (!closed) continue;
        // The lowest free number: fd itself, since those below are open.
        // Without /dev/null (a bare chroot), the root directory holds the
        // number: nothing can be written to it.
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd < 0) null_fd = open("/", O_RDONLY | O_DIRECTORY);
        if (null_fd < 0) _exit(EXIT_NO_DESCRIPTOR);
        if (null_fd != fd) close(null_fd);
    }
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void program_at_exit(void (*step)()) { exit_step = step; }

void program_exit(uint8_t status) {
    if (exit_step != nullptr) exit_step();
    screen_end();
    exit(status);
}

// A standard output that takes nothing has lost the message: the program
// still ends, with its status.
void stdout_write(const uint8_t* bytes, uint8_t len) {
    screen_flush();
    write_all(STDOUT_FILENO, bytes, len);
}

// Every signal that can be held: the interrupt key's SIGINT, the ending
// and stopping signals, and the rest, which then come after the change.
void program_hold_breaks() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &held_from);
}

void program_release_breaks() { sigprocmask(SIG_SETMASK, &held_from, nullptr); }
