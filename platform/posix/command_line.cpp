// The answers to --help and --version (command_line.h).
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

}  // namespace

void answer_command_line(int argc, char** argv) {
    static const char* const HELP[] = {PROGRAM_USAGE, nullptr};
    static const char* const VERSION[] = {PROGRAM_NAME, " (Glyphix tools) ", GLYPHIX_VERSION, "\n", nullptr};
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) answer(HELP);
        if (strcmp(argv[i], "--version") == 0) answer(VERSION);
    }
}
