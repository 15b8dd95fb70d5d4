// The command line of a POSIX program: --help and --version, as POSIX
// programs answer them.  The first of the two on the command line writes
// its text to standard output, and the program ends with status 0 before
// any of its own steps; every other argument is ignored, as the programs
// have always done.
//
// The programs' main files are shared with DOS, whose start-up calls main
// without arguments; so the command line is read before main, where the
// C library calls each constructor with main's argc and argv (glibc, the
// BSDs and macOS do; CMakeLists.txt checks it).
#include "command_line.h"

#include <string.h>
#include <unistd.h>

#include "fd_write.h"

#if !defined(GLYPHIX_VERSION)
#error "the build must give the project's version (GLYPHIX_VERSION, CMakeLists.txt)"
#endif

namespace {

// A standard output that takes nothing (closed, or a full disk) leaves
// nothing to say: the program still ends, with its status.
[[noreturn]] void answer(const char* const* texts) {
    for (; *texts; ++texts) write_all(STDOUT_FILENO, *texts, strlen(*texts));
    _exit(0);
}

__attribute__((constructor)) void read_command_line(int argc, char** argv) {
    static const char* const HELP[] = {PROGRAM_USAGE, nullptr};
    static const char* const VERSION[] = {PROGRAM_NAME, " (Glyphix tools) ", GLYPHIX_VERSION, "\n", nullptr};
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) answer(HELP);
        if (strcmp(argv[i], "--version") == 0) answer(VERSION);
    }
}

}  // namespace
