// Letters without case, as DOS compares them: only a-z and A-Z, never the
// letters of code page 437 from 80h on.
#pragma once

#include <stdint.h>

// The bit that tells a lower-case ASCII letter from its upper case.
constexpr uint8_t CASE_BIT = 0x20;

// a-z to A-Z; every other byte stays as it is.
inline uint8_t upper_case(uint8_t c) { return uint8_t(c - (uint8_t(c - 'a') < 26 ? 'a' - 'A' : 0)); }

// a-z and A-Z.
inline bool is_letter(uint8_t c) { return uint8_t((c | CASE_BIT) - 'a') < 26; }
