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
// not know (or no TERM at all) is taken as an ECMA-48 colour terminal with
// background colour erase, which is what the console has always assumed.
Caps of_terminal(int fd);

}  // namespace termcaps
