// Interrupt vectors that the program points at its own handlers, and
// giving every one of them back on the way out.
#pragma once

#include <stdint.h>

enum InterruptNumber : uint8_t {
    INT_VIDEO = 0x10,
    INT_KEYBOARD = 0x16,
    INT_CTRL_BREAK = 0x1B,       // the BIOS, when Ctrl-Break is pressed
    INT_DOS = 0x21,
    INT_DOS_BREAK = 0x23,        // DOS, when it meets Ctrl-C or Ctrl-Break
    INT_CRITICAL_ERROR = 0x24,   // DOS, when a device fails
};

// An interrupt handler in the program's segment: it ends with iret.
typedef void InterruptHandler();

// Saves the vector as found and points it at handler.
void vector_hook(InterruptNumber number, InterruptHandler* handler);
// Every hooked vector back as it was found, the last hooked first.
void vectors_restore();
