// Running a whole program for a benchmark: its wall time, its peak memory
// and, in a pseudo-terminal, the bytes it sends to the terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

struct Measured {
    double seconds = 0;
    long peak_kib = 0;
    size_t terminal_bytes = 0;
    int status = -1;
};

struct Launch {
    std::vector<std::string> argv;
    std::string cwd;
    std::string stdin_path;    // standard input from this file ("" for /dev/null)
    std::string stdout_path;   // standard output to this file ("" for the terminal, or /dev/null)
    bool in_terminal = false;  // an 80x25 pseudo-terminal as controlling terminal
    std::vector<std::string> env;
};

inline Measured run_measured(const Launch& l) {
    int master = -1, slave = -1;
    if (l.in_terminal) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        openpty(&master, &slave, nullptr, nullptr, &ws);
    }
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (l.in_terminal) {
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 2);
            close(master);
            close(slave);
        }
        int in = open(l.stdin_path.empty() ? "/dev/null" : l.stdin_path.c_str(), O_RDONLY);
        int out = !l.stdout_path.empty() ? open(l.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                  : l.in_terminal       ? dup(2)
                                        : open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        if (!l.in_terminal) dup2(open("/dev/null", O_WRONLY), 2);
        if (!l.cwd.empty() && chdir(l.cwd.c_str()) != 0) _exit(126);
        for (const auto& e : l.env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const auto& a : l.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Measured m;
    if (l.in_terminal) {
        close(slave);
        char buf[65536];
        for (;;) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;  // EIO once the program and its terminal are gone
            m.terminal_bytes += size_t(n);
        }
        close(master);
    }
    int st = 0;
    rusage ru{};
    wait4(pid, &st, 0, &ru);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peak_kib = ru.ru_maxrss;
    m.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return m;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
