// Interrupt vectors that the program points at its own handlers, and
// giving every one of them back on the way out.
#pragma once

#include <stdint.h>

enum InterruptNumber : uint8_t {
    INT_CTRL_BREAK = 0x1B,       // the BIOS, when Ctrl-Break is pressed
    INT_DOS = 0x21,
    INT_DOS_BREAK = 0x23,        // DOS, when it meets Ctrl-C or Ctrl-Break
    INT_CRITICAL_ERROR = 0x24,   // DOS, when a device fails
};

enum : uint8_t { EXIT_TOO_MANY_HOOKS = 0xFE };

// An interrupt handler in the program's segment: it ends with iret.
typedef void InterruptHandler();

// Saves the vector as found and points it at handler.  A program hooks at
// most three; one more is a fault of the build, and ends the program at
// once with EXIT_TOO_MANY_HOOKS, every vector hooked so far given back.
void vector_hook(InterruptNumber number, InterruptHandler* handler);
// Every hooked vector back as it was found, the last hooked first.
void vectors_restore();
