// palette's main on a POSIX system: its command line, then the four
// colours (main.cpp is the DOS program's).
#include "command_line.h"
#include "palette.h"

int main(int argc, char** argv) {
    answer_command_line(argc, argv);
    load_palette();
    return 0;
}
