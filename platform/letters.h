// Letters without case, as DOS compares them: only a-z and A-Z, never the
// letters of code page 437 from 80h on.
#pragma once

#include <stdint.h>

// a-z to A-Z; every other byte stays as it is.
inline uint8_t upper_case(uint8_t c) { return uint8_t(c - (uint8_t(c - 'a') < 26 ? 'a' - 'A' : 0)); }
