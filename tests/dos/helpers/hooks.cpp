// HOOKS n: hooks the n user vectors from 60h on through the platform's
// vector_hook, writes them to standard output as they then stand (4 bytes
// each, as VECTORS does), and ends through program_exit, which gives them
// back.
//
// Vectors hooked:
//   int 60h-...     a handler that only returns; nothing raises them
#include "helper.h"
#include "program.h"
#include "vectors.h"

namespace {

enum : uint8_t { FIRST_USER_VECTOR = 0x60, EXIT_USAGE = 1 };

__attribute__((naked)) void idle_handler() { asm("iretw"); }

}  // namespace

int main() {
    Args args = read_args();
    if (args.count != 1 || args.value[0] > MAX_ARGS) return EXIT_USAGE;
    uint8_t n = uint8_t(args.value[0]);
    for (uint8_t i = 0; i < n; ++i) vector_hook(InterruptNumber(FIRST_USER_VECTOR + i), idle_handler);
    FarPointer out[MAX_ARGS];
    for (uint8_t i = 0; i < n; ++i) out[i] = get_vector(uint8_t(FIRST_USER_VECTOR + i));
    write_out(own_segment(), near_offset(out), uint16_t(n * sizeof(FarPointer)));
    program_exit(0);
}
