// What palette says of itself on a POSIX system (platform/posix/command_line.h).
#include "command_line.h"

// Defines the program's name and help text as constant data; extern gives both external linkage,
// since a const at namespace scope is otherwise local to its source file.
extern const char PROGRAM_NAME[] = "palette";

// The adjacent literals join into one zero-terminated string, so each line carries its own \n,
// without which it would run into the next.
extern const char PROGRAM_USAGE[] =
    "Usage: palette [--help | --version]\n"
    "\n"
    "Changes four of the terminal's colours as the PC's palette program changes\n"
    "the VGA's: light grey and white show as black, black as white and yellow\n"
    "as dark gold, and the terminal's default colours follow, so that ordinary\n"
    "text shows black on white.  It prints nothing.  The colours stay until the\n"
    "terminal is reset.\n"
    "\n"
    "Run it in the terminal whose colours should change: an xterm-compatible\n"
    "terminal or the Linux console.  Inside GNU screen, or on a terminal of\n"
    "type dumb, it sends nothing.\n"
    "\n"
    "Exit status: 0.\n";
