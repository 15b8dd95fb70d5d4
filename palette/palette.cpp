// PALETTE: reloads four entries of the VGA colour look-up table (the DAC).
// In the standard text palette they show colours 0, 7, 14 and 15, so light
// grey on black becomes black on white and yellow a dark gold.  Nothing is
// read back, nothing is range-checked; the colours last until the next
// video mode set.
#include "palette.h"

#include "ports.h"

namespace {

struct DacEntry {
    uint8_t index, red, green, blue;
};

const DacEntry ENTRIES[] = {
    {0, 63, 63, 63},    // text colour 0, black: white
    {7, 0, 0, 0},       // text colour 7, light grey: black
    {62, 49, 42, 0},    // text colour 14, yellow: dark gold
    {63, 0, 0, 0},      // text colour 15, bright white: black
};

}  // namespace

// The index goes out before every entry: nothing relies on the DAC moving
// on to the next entry by itself.
void set_dac_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    port_write(DAC_WRITE_ADDRESS, index);
    port_write(DAC_DATA, red);
    port_write(DAC_DATA, green);
    port_write(DAC_DATA, blue);
}

void load_palette() {
    for (const DacEntry& e : ENTRIES) set_dac_entry(e.index, e.red, e.green, e.blue);
}
