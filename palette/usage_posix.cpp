// What palette says of itself on a POSIX system (platform/posix/command_line.h).
#include "command_line.h"

// A const object at namespace scope is private to its source file in C++ unless declared extern,
// so the keyword lets other files link to these two texts.
extern const char PROGRAM_NAME[] = "palette";

// The doubled backslashes print as single ones, so the reader can copy the command and the shell's
// printf turns \033 into ESC and \007 into BEL. OSC 104, 110 and 111 undo the OSC 4, 10 and 11
// that port_write sends; keep them in step.
extern const char PROGRAM_USAGE[] =
    "Usage: palette [--help | --version]\n"
    "\n"
    "Changes four of the terminal's colours as the PC's palette program changes\n"
    "the VGA's: light grey and white show as black, black as white and yellow\n"
    "as dark gold, and the terminal's default colours follow, so that ordinary\n"
    "text shows black on white.  It prints nothing.\n"
    "\n"
    "The colours stay until they are set back.  In xterm and the terminals that\n"
    "follow it (VTE, kitty, alacritty, tmux) this gives back the four colours\n"
    "and the default foreground and background, where reset, in most of them,\n"
    "gives back only the four:\n"
    "\n"
    "    printf '\\033]104\\007\\033]110\\007\\033]111\\007'\n"
    "\n"
    "On the Linux console, where the default colours are two of the four:\n"
    "\n"
    "    printf '\\033]R'\n"
    "\n"
    "Run it in the terminal whose colours should change: an xterm-compatible\n"
    "terminal or the Linux console.  Inside GNU screen, or on a terminal of\n"
    "type dumb, it sends nothing.\n"
    "\n"
    "Exit status: 0.\n";
