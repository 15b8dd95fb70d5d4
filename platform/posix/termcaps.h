// What the terminal can do, as the system's terminfo database says for the
// terminal type in TERM.
#pragma once

namespace termcaps {

struct Caps {
    bool addressing;   // cup: the cursor can be put anywhere
    bool colour;       // colors: at least the eight ANSI colours
    bool bce;          // an erase fills with the current background
};

// The capabilities of the terminal on fd.  A type that the database does
// not know (or no TERM, or no database at all) is taken as an ECMA-48
// colour terminal that may lack background colour erase, as GNU screen
// does: a clear in colour is then written as coloured blanks, which show
// the same on every terminal.
Caps of_terminal(int fd);

}  // namespace termcaps
