// What install says of itself on a POSIX system (platform/posix/command_line.h).
#include "command_line.h"

// Constant text that other source files link to by name: extern is spelled out because a const at
// namespace scope is otherwise local to its file.
extern const char PROGRAM_NAME[] = "install";

// Adjacent literals join into one string, so each line carries its own \n, and a blank line is a
// lone \n.
extern const char PROGRAM_USAGE[] =
    "Usage: install [--help | --version]\n"
    "\n"
    "Adapts a NetHack 3.1 game directory to the Glyphix character set: keeps\n"
    "NETHACK.CNF as NET-CNF.BAK, writes a new NETHACK.CNF with the Glyphix\n"
    "symbols and options, and writes the launcher NH.BAT.  It asks first, and\n"
    "changes nothing on N.  A later run keeps NET-CNF.BAK, the original.\n"
    "\n"
    "Run it in the game directory, the one that holds NETHACK.CNF, with the\n"
    "Glyphix files copied there.\n"
    "\n"
    "Exit status: 0 done, or quit with N; 1 no NETHACK.CNF in this directory;\n"
    "255 the interrupt key (the PC's Ctrl-Break); any other, a file error,\n"
    "named by the run-time error message on standard output.\n";
