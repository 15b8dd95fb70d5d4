// wayfarer's main on a POSIX system: its command line, then the menu
// (main.cpp is the DOS program's).
#include "command_line.h"
#include "wayfarer.h"

int main(int argc, char** argv) {
    answer_command_line(argc, argv);
    WAYFARER();
}
