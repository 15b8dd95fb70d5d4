// KEYS: puts keys into the BIOS keyboard buffer, as if typed before the
// next program starts.  Each argument is a BIOS key word in hexadecimal:
// scan code in the high byte, character in the low byte (KEYS 1579 1C0D).
// Exit status 1 when the buffer (15 keys) is full.
//
// BIOS calls:
//   int 16h AH=05h  store a key word (CX) in the buffer; AL=1 when full
#include "helper.h"

namespace {

enum : uint8_t { KEYBOARD_STORE = 0x05, EXIT_OK = 0, EXIT_BUFFER_FULL = 1 };

bool store_key(uint16_t key) {
    uint16_t ax = uint16_t(KEYBOARD_STORE << 8);
    asm volatile("int $0x16" : "+a"(ax) : "c"(key) : "memory", "cc");
    return uint8_t(ax) == 0;
}

}  // namespace

int main() {
    Args args = read_args();
    for (uint8_t i = 0; i < args.count; ++i)
        if (!store_key(args.value[i])) exit_with(EXIT_BUFFER_FULL);
    return EXIT_OK;
}
