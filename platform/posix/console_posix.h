// What the POSIX console offers the rest of its platform layer.
#pragma once

// Shows now what the console holds back (the texts that wait, without a
// terminal), before the program writes elsewhere: standard output's text
// then comes after it, also where both go to one file.
void screen_flush();

// The end, for program_exit: draws what is not yet on the terminal,
// resets the colours and writes it all out.  Nothing is cleared; the
// cursor stays where the program left it.
void screen_end();
