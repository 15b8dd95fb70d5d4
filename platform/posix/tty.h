// The controlling terminal: its modes, its size, the signals that reach a
// program on it, the waits for key bytes, and putting everything back on
// every way out.  It draws nothing (screen.cpp) and decodes no key
// (keyboard.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace tty {

// Opens the controlling terminal.  With keys, the terminal goes into raw
// mode without echo, keeping the interrupt key.  False when the program
// has no controlling terminal.  A signal that ends the program gives the
// modes back and then calls last_words: it must be safe in a signal
// handler and must not wait (write_now), and the program does not go on
// after it.
bool start(bool keys, void (*last_words)());

// Rows and columns that the terminal shows.
void window(int& rows, int& cols);

// The controlling terminal, open for writing; -1 without one.
int fd();

// Writes everything, to the terminal, or to standard error when there is
// none.
void write_all(const uint8_t* bytes, size_t len);
// For a signal handler as the program ends: writes to the terminal, or to
// standard error, what it takes without waiting.  A stream that would make
// the write wait (a full pipe nobody reads) gets the rest no more, so that
// the program still ends.
void write_now(const uint8_t* bytes, size_t len);

// Keys come from standard input; true when it is a terminal that sends
// key sequences, false for a pipe or a file, one byte a key.
bool keys_from_terminal();

enum class Input { Bytes, Timeout, End, Signal };
// Waits for key bytes; timeout_ms < 0 waits for ever.  Returns Signal when
// a break, a resize or a resume has been noted.
Input read_keys(uint8_t* buf, size_t cap, size_t& got, int timeout_ms);

// Drops the keys that the terminal holds unread.
void discard_input();

// Flags noted by the signal handlers.
bool break_noted();
// SIGINT waits, blocked while the program holds its signals.
bool break_held();
void note_break();
void clear_break();
bool take_resized();
bool take_resumed();

// Whether the terminal's colours differ from its defaults just now, so
// that an end by a signal resets them.
void colours_in_use(bool in_use);

// Terminal modes as found, and colours reset where they were changed;
// safe in a signal handler.
void restore();

}  // namespace tty
