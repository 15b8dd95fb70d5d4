// DAC: writes the 256 entries of the VGA DAC to standard output, 768
// bytes: red, green and blue of each entry in index order.
//
// I/O ports:
//   3C7h  DAC read address: the first entry to read (write 0)
//   3C9h  DAC data: red, green, blue, then the next entry (768 reads)
#include "helper.h"

namespace {

enum : uint16_t { PORT_DAC_READ_ADDRESS = 0x3C7, PORT_DAC_DATA = 0x3C9, DAC_BYTES = 256 * 3 };

uint8_t entries[DAC_BYTES];

}  // namespace

int main() {
    asm volatile("outb %b0, %w1" : : "a"(uint8_t(0)), "Nd"(PORT_DAC_READ_ADDRESS));
    for (uint16_t i = 0; i < DAC_BYTES; ++i) {
        uint8_t v;
        asm volatile("inb %w1, %b0" : "=a"(v) : "Nd"(PORT_DAC_DATA));
        entries[i] = v;
    }
    write_out(own_segment(), near_offset(entries), DAC_BYTES);
    return 0;
}
