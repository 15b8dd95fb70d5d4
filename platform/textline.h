// A text line: at most 255 single bytes of code page 437, with its length
// in front, as a DOS program keeps a string.  This is the unit that the
// text files write and that the installer works on.
#pragma once

#include <stdint.h>

enum : uint16_t { TEXT_LINE_MAX = 255 };

struct Line {
    uint8_t len;
    uint8_t ch[TEXT_LINE_MAX];
};

// A line as a text file hands it out: its bytes where the file holds them,
// in its buffer or in its own copy.  Valid until the next operation on
// that file.
struct LineView {
    const uint8_t* ch;
    uint8_t len;
};
