// The VGA DAC as the text modes leave it.  A write to 3C8h sets the write
// address and starts a new entry; three writes to 3C9h give red, green and
// blue, each kept to its low 6 bits; after the third the entry is loaded
// and the address moves on to the next entry.
#include "vga_model.h"

#include "palette.h"

namespace {

enum : uint8_t { DAC_BITS = 0x3F };

}  // namespace

// The attribute controller: text colours 0-5 and 7 use the entries of the
// same number, 6 (brown) entry 20, and 8-15 entries 56-63.
const uint8_t VgaModel::ATTRIBUTE_PALETTE[TEXT_COLOURS] = {
    0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63,
};

// Entries 0-63 are the EGA's 64 colours: bits 0-2 give blue, green and red
// at two thirds (2Ah), bits 3-5 add one third (15h) of blue, green and red.
// No text colour shows an entry from 64 on; the model holds those as black.
DacColour VgaModel::default_entry(uint8_t index) {
    if (index >= 64) return DacColour{0, 0, 0};
    auto level = [index](int high_bit, int low_bit) {
        return uint8_t(((index >> high_bit) & 1) * 0x2A + ((index >> low_bit) & 1) * 0x15);
    };
    return DacColour{level(2, 5), level(1, 4), level(0, 3)};
}

VgaModel::VgaModel() {
    for (unsigned i = 0; i < ENTRIES; ++i) dac_[i] = default_entry(uint8_t(i));
}

bool VgaModel::write(uint16_t port, uint8_t value) {
    if (count_ < LOG_SIZE) log_[count_] = PortWrite{port, value};
    ++count_;
    if (port == DAC_WRITE_ADDRESS) {
        write_index_ = value;
        component_ = 0;
        return false;
    }
    if (port != DAC_DATA) return false;
    latch_[component_++] = uint8_t(value & DAC_BITS);
    if (component_ < 3) return false;
    component_ = 0;
    completed_ = write_index_;
    replaced_ = dac_[write_index_];
    dac_[write_index_] = DacColour{latch_[0], latch_[1], latch_[2]};
    ++write_index_;
    return true;
}
