// The four DAC entries that turn the text palette into dark text on white.
#pragma once

#include <stdint.h>

enum : uint16_t {
    DAC_WRITE_ADDRESS = 0x3C8,   // takes the index of the entry to load
    DAC_DATA = 0x3C9,            // takes red, then green, then blue (6 bits each)
};

void set_dac_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Loads the four entries, in order.
void load_palette();
