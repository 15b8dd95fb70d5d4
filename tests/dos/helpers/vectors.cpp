// VECTORS: writes interrupt vectors to standard output, 4 bytes each
// (offset, then segment), for the interrupt numbers given in hexadecimal
// (VECTORS 1B 23 24).
//
// Memory:
//   0000h:4*n       the interrupt vector table
#include "helper.h"

int main() {
    Args args = read_args();
    FarPointer out[MAX_ARGS];
    for (uint8_t i = 0; i < args.count; ++i) out[i] = get_vector(uint8_t(args.value[i]));
    write_out(own_segment(), near_offset(out), uint16_t(args.count * sizeof(FarPointer)));
    return 0;
}
