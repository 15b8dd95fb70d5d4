// What the DOS test helpers share: their arguments, standard output, and
// the two ways to end (for good, or staying resident).
#pragma once

#include <stdint.h>

#include "dos.h"

enum : uint8_t { MAX_ARGS = 16 };

// The hexadecimal numbers of the command line, in order.
struct Args {
    uint8_t count;
    uint16_t value[MAX_ARGS];
};
Args read_args();

// Writes len bytes from segment:offset to standard output, which the test
// redirects into a file.
void write_out(uint16_t segment, uint16_t offset, uint16_t len);

// The label (such as "AX="), value in that many hexadecimal digits (at
// most 8), and CR LF, on standard output.
void say_text(const char* label, uint8_t len, uint32_t value, uint8_t digits);
template <unsigned N>
void say(const char (&label)[N], uint32_t value, uint8_t digits) {
    say_text(label, N - 1, value, digits);
}

// The program's own segment, where CS points.
uint16_t own_segment();

// An interrupt vector, as the vector table holds it.
struct FarPointer {
    uint16_t offset, segment;
};
FarPointer get_vector(uint8_t number);
// Points the vector at a handler in this program, which ends with iret.
void set_vector(uint8_t number, void (*handler)());

[[noreturn]] void exit_with(uint8_t status);
// Ends the program but keeps its whole memory block, handlers included.
[[noreturn]] void stay_resident();
// Keeps the vector found in chain, for the handler to go on to, points it
// at the handler, and stays resident.
[[noreturn]] void hook_and_stay_resident(uint8_t number, void (*handler)(), volatile FarPointer& chain);
