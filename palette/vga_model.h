// A software model of the VGA colour hardware of the text modes: the DAC's
// 256 entries and its write-address protocol on ports 3C8h and 3C9h, and
// the attribute controller's mapping of the 16 text colours to DAC entries.
#pragma once

#include <stdint.h>

struct DacColour {
    uint8_t red, green, blue;   // 6 bits each, 0-63
    bool operator==(const DacColour&) const = default;
};

struct PortWrite {
    uint16_t port;
    uint8_t value;
    bool operator==(const PortWrite&) const = default;
};

class VgaModel {
public:
    enum : uint16_t { ENTRIES = 256, TEXT_COLOURS = 16, LOG_SIZE = 64 };

    VgaModel();

    // A byte written to a port.  Returns true when it completed a DAC entry,
    // whose index is then in completed_index.
    bool write(uint16_t port, uint8_t value);

    DacColour entry(uint8_t index) const { return dac_[index]; }
    // The DAC entry that shows text colour c (0-15).
    uint8_t entry_of_colour(uint8_t c) const { return ATTRIBUTE_PALETTE[c & 15]; }
    uint8_t completed_index() const { return completed_; }
    // What the completed entry held before.
    DacColour replaced() const { return replaced_; }

    // Every write, in order (the first LOG_SIZE of them), for the tests.
    const PortWrite* log() const { return log_; }
    unsigned log_count() const { return count_; }

    // The standard DAC of the 16-colour text modes.
    static DacColour default_entry(uint8_t index);

    static const uint8_t ATTRIBUTE_PALETTE[TEXT_COLOURS];

private:
    DacColour dac_[ENTRIES];
    uint8_t write_index_ = 0;
    uint8_t component_ = 0;     // 0 red, 1 green, 2 blue next
    uint8_t latch_[3] = {};
    uint8_t completed_ = 0;
    DacColour replaced_ = {};
    PortWrite log_[LOG_SIZE];
    unsigned count_ = 0;
};
