// The key decoder of the POSIX keyboard: turns the bytes that a terminal
// sends for keys into PC BIOS key words (scan code << 8 | character), as
// int 16h gives them under DOS.  It only decodes; keyboard.cpp also reads
// the keys, for screen.h's keyboard_read.
#pragma once

#include <stdint.h>

// A key word that no caller accepts: character 00h and scan code 00h.
// A typed character with no code page 437 code gives it.
constexpr uint16_t KEY_UNKNOWN = 0x0000;

class KeyDecoder {
public:
    // Feeds one byte from the terminal.
    void feed(uint8_t byte);
    // The short wait for the rest of a sequence has run out: a lone Esc is
    // the Esc key, and an unfinished sequence is dropped.
    void timeout();
    // True while the bytes so far may be the start of a longer sequence.
    bool waiting() const { return state_ != State::Ground; }
    // Takes the oldest decoded key.
    bool pop(uint16_t& key);
    // Forgets decoded keys and any unfinished sequence.
    void clear();

private:
    enum class State : uint8_t { Ground, Esc, Csi, Ss3, LinuxFn, Utf8 };
    enum : uint8_t { MAX_PARAMS = 2, QUEUE = 16 };

    void push(uint16_t key);
    void ground(uint8_t byte);
    void sequence_end(uint8_t final_byte);
    void alt_char(uint8_t byte);

    State state_ = State::Ground;
    bool alt_ = false;              // an Esc came in front of this key
    bool private_ = false;          // parameters that no key uses ('?', '<', ...)
    uint8_t nparams_ = 0;
    uint16_t params_[MAX_PARAMS] = {};
    uint32_t code_point_ = 0;
    uint8_t utf8_left_ = 0;
    uint16_t queue_[QUEUE] = {};
    uint8_t head_ = 0, count_ = 0;
};
