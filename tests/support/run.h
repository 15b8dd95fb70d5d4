// Runs a program as a user would from a script: in a directory, with no
// controlling terminal, standard input from given bytes, and its output
// and exit status collected.
#pragma once

#include <string>
#include <vector>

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
};

RunResult run_detached(const std::string& program, const RunOptions& opts);
