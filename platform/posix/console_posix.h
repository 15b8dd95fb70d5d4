// The POSIX console's end, for program_exit.
#pragma once

// Draws what is not yet on the terminal, resets the colours and writes it
// all out.  Nothing is cleared; the cursor stays where the program left it.
void screen_end();
