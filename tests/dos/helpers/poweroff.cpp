// POWEROFF: ends a QEMU machine from inside DOS, once DOS has written
// everything it holds: it flushes DOS's disk buffers, then writes to
// QEMU's debug-exit device (-device isa-debug-exit,iobase=0xf4), which ends
// QEMU at once with exit status 1 for the byte 0.  Where no such device
// is, the write does nothing, and POWEROFF ends with exit status 1.
//
// DOS calls:
//   int 21h AH=0Dh  write every buffered sector to its disk
// I/O ports:
//   F4h             QEMU's debug-exit device (byte write)
#include "helper.h"

namespace {

enum : uint8_t { DOS_FLUSH_BUFFERS = 0x0D, EXIT_STILL_RUNNING = 1 };
enum : uint16_t { PORT_DEBUG_EXIT = 0xF4 };

}  // namespace

int main() {
    uint16_t ax = uint16_t(DOS_FLUSH_BUFFERS << 8);
    asm volatile("int $0x21" : "+a"(ax) : : "memory");
    asm volatile("outb %b0, %w1" : : "a"(uint8_t(0)), "Nd"(PORT_DEBUG_EXIT));
    return EXIT_STILL_RUNNING;
}
