// Terminal capabilities through the ncurses terminfo library (tinfo).  Only
// the database is read: nothing is sent to the terminal here, and the
// entry is dropped again once the three answers are taken.  The library's
// header defines a macro for every capability name, so it stays in this
// file.
#include "termcaps.h"

#include <curses.h>
#include <term.h>

namespace termcaps {
namespace {

constexpr int EIGHT_COLOURS = 8;
constexpr int ENTRY_FOUND = 1;   // setupterm's errret: the type is in the database

const Caps UNKNOWN_ECMA48 = {true, true, false};

// tigetstr answers (char*)-1 for a name that is not a string capability.
bool has_string(const char* name) {
    char* s = tigetstr(name);
    return s != nullptr && s != reinterpret_cast<char*>(-1);
}

}  // namespace

Caps of_terminal(int fd) {
    int found = 0;
    // With errret given, setupterm reports an unknown type instead of
    // printing a message and exiting.
    if (setupterm(nullptr, fd, &found) != OK || found != ENTRY_FOUND) return UNKNOWN_ECMA48;
    Caps caps;
    caps.addressing = has_string("cup");
    caps.colour = tigetnum("colors") >= EIGHT_COLOURS && has_string("setaf");
    caps.bce = tigetflag("bce") > 0;
    del_curterm(cur_term);
    return caps;
}

}  // namespace termcaps
