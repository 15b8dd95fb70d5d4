// Byte writes to I/O ports: the one thing the palette program does to the
// machine.  How a write reaches the hardware is the port layer's own.
#pragma once

#include <stdint.h>

void port_write(uint16_t port, uint8_t value);
