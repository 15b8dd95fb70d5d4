#include "run.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// ---- In the child, between fork and exec ---------------------------------------

void reset_signals() {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);   // SIGKILL, SIGSTOP: refused, harmless
    // The signal mask survives exec, so signals blocked in the parent would stay blocked in the
    // program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

enum : int { NONE = -1, SAME_AS_OUTPUT = -2 };

// The descriptor that the stream becomes.
int open_stream(const Stream& s, int target) {
    switch (s.kind) {
    case Stream::Inherit: return target;
    case Stream::Fd: return s.fd;
    case Stream::File:
        return target == STDIN_FILENO ? open(s.path.c_str(), O_RDONLY)
                                      : open(s.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    case Stream::Null: return open("/dev/null", target == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    case Stream::Closed: return NONE;
    case Stream::Output: return SAME_AS_OUTPUT;
    case Stream::Unread: {
        int p[2];
        if (pipe(p) != 0) return NONE;
        // With no reader left, a write to p[1] raises SIGPIPE, or fails with EPIPE where that is
        // ignored.
        close(p[0]);
        return p[1];
    }
    }
    return NONE;
}

// ---- Programs of another processor ---------------------------------------------

// The ELF identity of a file: its class, byte order and machine; empty for
// a file that is no ELF program.
std::string elf_identity(const char* path) {
    constexpr size_t MACHINE_AT = offsetof(Elf32_Ehdr, e_machine);   // the same in ELF64
    static_assert(MACHINE_AT == offsetof(Elf64_Ehdr, e_machine));
    unsigned char head[MACHINE_AT + sizeof(Elf32_Half)];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    ssize_t n = read(fd, head, sizeof head);
    close(fd);
    if (n != ssize_t(sizeof head) || memcmp(head, ELFMAG, SELFMAG) != 0) return {};
    return std::string(reinterpret_cast<char*>(head + EI_CLASS), 2) +
           std::string(reinterpret_cast<char*>(head + MACHINE_AT), sizeof(Elf32_Half));
}

// The emulator's words for a program of the processor that this test runs
// on, where the test runs under an emulator; none otherwise (also for a
// program named without a path: the system's tools).
std::vector<std::string> emulator_for(const std::string& program) {
    const char* words = getenv(TEST_EMULATOR_VARIABLE);
    if (!words || !*words || program.find('/') == std::string::npos) return {};
    static const std::string own = elf_identity("/proc/self/exe");
    if (own.empty() || elf_identity(program.c_str()) != own) return {};
    std::vector<std::string> emulator;
    std::istringstream in(words);
    for (std::string w; in >> w;) emulator.push_back(w);
    return emulator;
}

constexpr char PRELOAD[] = "LD_PRELOAD=";

[[noreturn]] void start_child(const ChildSpec& spec) {
    reset_signals();
    for (int sig : spec.ignored_signals) signal(sig, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int sig : spec.blocked_signals) sigaddset(&blocked, sig);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    if (spec.umask_bits >= 0) umask(mode_t(spec.umask_bits));
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (spec.file_size_limit >= 0) {
        rlimit size = {rlim_t(spec.file_size_limit), rlim_t(spec.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &size);
    }
    if (spec.new_session || spec.terminal >= 0) setsid();
    if (spec.terminal >= 0) ioctl(spec.terminal, TIOCSCTTY, 0);
    // All three are opened before any is moved, so that a stream may be
    // the parent's standard error while another goes elsewhere.
    const Stream* streams[3] = {&spec.in, &spec.out, &spec.err};
    int fds[3];
    for (int target = 0; target < 3; ++target) {
        fds[target] = open_stream(*streams[target], target);
        // Moved out of 0-2, so that the next dup2 cannot overwrite it.
        if (fds[target] >= 0 && fds[target] != target) fds[target] = fcntl(fds[target], F_DUPFD, 3);
    }
    for (int target = 0; target < 3; ++target) {
        if (fds[target] == SAME_AS_OUTPUT) dup2(STDOUT_FILENO, target);
        else if (fds[target] == NONE) close(target);
        else if (fds[target] != target) dup2(fds[target], target);
    }
    close_range(3, ~0U, 0);
    if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(EXIT_NO_FOLDER);
    // Outside any terminal multiplexer, whatever the tests run in: a
    // test that wants one names it in env.
    unsetenv("STY");
    unsetenv("TMUX");
    // Under an emulator, what the program's C library is to preload is
    // the emulator's to pass on (-E): the emulator itself is a program of
    // the machine, which the preload library is not.
    std::vector<std::string> words = emulator_for(spec.argv[0]);
    const bool emulated = !words.empty();
    for (const std::string& e : spec.env) {
        if (emulated && e.rfind(PRELOAD, 0) == 0) {
            words.push_back("-E");
            words.push_back(e);
        } else {
            putenv(const_cast<char*>(e.c_str()));
        }
    }
    words.insert(words.end(), spec.argv.begin(), spec.argv.end());
    std::vector<char*> argv;
    for (const std::string& a : words) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(EXIT_NO_PROGRAM);
}

// ---- Collecting output -------------------------------------------------------------

constexpr int DRAIN_LIMIT_MS = 30000;

// Reads both pipes as they fill, so that the child cannot block on one while the parent waits on
// the other. It ends when both are closed, or after DRAIN_LIMIT_MS without anything from either.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd p[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        if (poll(p, 2, DRAIN_LIMIT_MS) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(p[i].fd);
                // poll skips negative descriptors, so the other pipe can be waited for alone.
                p[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? out : err).append(buf, size_t(n));
            }
        }
    }
}

}  // namespace

// ---- Children ----------------------------------------------------------------

pid_t spawn(const ChildSpec& spec) {
    if (spec.argv.empty()) throw std::invalid_argument("spawn: no program");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) start_child(spec);
    return pid;
}

std::vector<std::string> command_for(const std::string& program) {
    std::vector<std::string> words = emulator_for(program);
    words.push_back(program);
    return words;
}

// Sent to a child that holds every signal until it is killed.  (Not to
// the test itself: under qemu-user a SIGFPE or SIGILL that arrives when it
// is let in is taken for a fault of the emulated code.)
bool signal_can_be_sent(int sig) {
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, nullptr);
        for (;;) pause();
    }
    bool sent = kill(child, sig) == 0;
    kill(child, SIGKILL);
    wait_child(child);
    return sent;
}

int shell_status(int wait_status) {
    // A child killed by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

int wait_child(pid_t pid, rusage* usage) {
    int st = 0;
    // A signal handled in the parent interrupts the wait, which is then simply repeated.
    while (wait4(pid, &st, 0, usage) < 0)
        if (errno != EINTR) throw std::runtime_error("wait4");
    return shell_status(st);
}

std::optional<int> child_ended(pid_t pid) {
    int st = 0;
    // 0 means still running and -1 an error, such as a child already reaped; both give nothing.
    if (waitpid(pid, &st, WNOHANG) != pid) return std::nullopt;
    return st;
}

std::optional<int> wait_child_for(pid_t pid, std::chrono::milliseconds limit) {
    constexpr auto STEP = std::chrono::milliseconds(10);
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto st = child_ended(pid)) return shell_status(*st);
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so that no zombie is left.
            wait_child(pid);
            return std::nullopt;
        }
        std::this_thread::sleep_for(STEP);
    }
}

// ---- A program run from a script -------------------------------------------

RunResult run_detached(const std::string& program, const RunOptions& opts) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe");
    ChildSpec spec;
    spec.argv.push_back(program);
    spec.argv.insert(spec.argv.end(), opts.args.begin(), opts.args.end());
    spec.cwd = opts.cwd;
    spec.env = opts.env;
    spec.in = opts.stdin_closed ? Stream::closed() : Stream::from_fd(in_pipe[0]);
    spec.out = Stream::from_fd(out_pipe[1]);
    spec.err = opts.errors_to_output ? Stream::output() : Stream::from_fd(err_pipe[1]);
    spec.ignored_signals = opts.ignored_signals;
    spec.blocked_signals = opts.blocked_signals;
    spec.umask_bits = opts.umask_bits;
    pid_t pid = spawn(spec);
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // A program that ends without reading its input must not end the test.
    signal(SIGPIPE, SIG_IGN);
    if (!opts.input.empty()) {
        ssize_t ignored = write(in_pipe[1], opts.input.data(), opts.input.size());
        (void)ignored;
    }
    close(in_pipe[1]);
    RunResult r;
    drain(out_pipe[0], err_pipe[0], r.out, r.err);
    r.status = wait_child(pid);
    return r;
}
