// Port writes under DOS: straight to the hardware.
//
// I/O ports (byte writes only, never read):
//   3C8h  VGA DAC write address: the index of the entry to load
//   3C9h  VGA DAC data: red, then green, then blue of that entry
#include "ports.h"

void port_write(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}
