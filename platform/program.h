// How a program ends, and its standard output.
#pragma once

#include <stdint.h>

// Ends the program with an exit status.  The step given to
// program_at_exit runs first; then the screen keeps its content and
// cursor, and the terminal's modes (POSIX) or every hooked interrupt
// vector (DOS) are given back as they were found first.
[[noreturn]] void program_exit(uint8_t status);
// The one step that every end through program_exit takes first, whatever
// the status: what the program must not leave half done (the installer
// takes back what its run changed, where it is not complete).
void program_at_exit(void (*step)());

// Writes to standard output, outside the console: no colour, no screen
// model, and wherever standard output is redirected.
void stdout_write(const uint8_t* bytes, uint8_t len);

// Around a change on disk that must not be cut in two: a break, or any
// signal that would end or stop the program, waits until the release and
// then acts as it would have.
void program_hold_breaks();
void program_release_breaks();
