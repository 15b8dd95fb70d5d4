// The terminal's colour numbering.  The PC numbers its 16 text colours
// blue-first (1 blue, 4 red), the terminal's indexed colours (SGR 30-37 and
// 90-97, OSC 4) red-first.
#pragma once

#include <stdint.h>

// PC colour number to the terminal's colour index.
inline constexpr uint8_t SGR_INDEX[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
