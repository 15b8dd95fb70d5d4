// What wayfarer says of itself on a POSIX system (platform/posix/command_line.h).
#include "command_line.h"

// A const at namespace scope is local to its source file by default; extern lets other files link
// to it.
extern const char PROGRAM_NAME[] = "wayfarer";

// The exit status stated at the end is the one main passes to program_exit, so change both
// together.
extern const char PROGRAM_USAGE[] =
    "Usage: wayfarer [--help | --version]\n"
    "\n"
    "Paints NetHack's role-selection menu on the terminal and ends at once.\n"
    "It reads no key: the menu stays for whatever runs next, such as a script\n"
    "that reads the player's key and starts the game with that role.\n"
    "\n"
    "Run it in the terminal where the game will run, from such a script in\n"
    "the game directory.\n"
    "\n"
    "Exit status: 0.\n";
