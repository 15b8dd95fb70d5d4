// Numbers as the text of control sequences: decimal without leading zeros
// (the parameters of CSI and SGR, OSC numbers) and hex digits (the colour
// specs of OSC 4 and of the Linux console's palette).  For the POSIX
// terminal layer and palette's POSIX port layer.  Nothing else prints a
// number there; on DOS the installer's run-time error message formats its
// own.
#pragma once

#include <stdint.h>

#include <limits>

// The room that the longest decimal number takes.
constexpr int DECIMAL_MAX = std::numeric_limits<unsigned>::digits10 + 1;

// The digits that n takes in decimal.
inline constexpr int decimal_len(unsigned n) {
    int len = 1;
    for (; n >= 10; n /= 10) ++len;
    return len;
}

// Writes n in decimal at p; returns the end.
inline char* put_decimal(char* p, unsigned n) {
    int len = decimal_len(n);
    for (int i = len - 1; i >= 0; --i, n /= 10) p[i] = char('0' + n % 10);
    return p + len;
}

constexpr char HEX_DIGITS[] = "0123456789abcdef";
constexpr int HEX_DIGIT_BITS = 4;
constexpr uint8_t HEX_DIGIT_MASK = 0x0F;

// The hex digit of the low four bits of v, in lower case.
inline char hex_digit(uint8_t v) { return HEX_DIGITS[v & HEX_DIGIT_MASK]; }

// Writes v as two hex digits at p; returns the end.
inline char* put_hex2(char* p, uint8_t v) {
    *p++ = hex_digit(uint8_t(v >> HEX_DIGIT_BITS));
    *p++ = hex_digit(v);
    return p;
}
