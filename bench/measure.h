// Running a whole program for a benchmark: its wall time, its peak memory
// and, in a pseudo-terminal, the bytes it sends to the terminal.
#pragma once

#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/run.h"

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
    ChildSpec spec;
    spec.argv = l.argv;
    spec.cwd = l.cwd;
    spec.env = l.env;
    spec.in = l.stdin_path.empty() ? Stream::null() : Stream::file(l.stdin_path);
    if (l.in_terminal) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        openpty(&master, &slave, nullptr, nullptr, &ws);
        spec.terminal = slave;
        spec.err = Stream::from_fd(slave);
        spec.out = l.stdout_path.empty() ? Stream::from_fd(slave) : Stream::file(l.stdout_path);
    } else {
        spec.err = Stream::null();
        spec.out = l.stdout_path.empty() ? Stream::null() : Stream::file(l.stdout_path);
    }
    auto start = std::chrono::steady_clock::now();
    pid_t pid = spawn(spec);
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
    rusage ru{};
    m.status = wait_child(pid, &ru);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peak_kib = ru.ru_maxrss;
    return m;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
