// A text line: at most 255 single bytes of code page 437, with its length
// in front, as a DOS program keeps a string.  This is the unit that the
// text files read and write and that the installer works on.
#pragma once

#include <stdint.h>

enum : uint16_t { TEXT_LINE_MAX = 255 };

struct Line {
    uint8_t len;
    uint8_t ch[TEXT_LINE_MAX];
};
