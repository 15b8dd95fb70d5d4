// Bytes a machine word at a time: tests that look at 4 or 8 bytes in a few
// instructions, for the loops that run once per byte of a file.
#pragma once

#include <stdint.h>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "words.h takes the first byte in memory as the lowest byte of a word"
#endif

typedef uintptr_t Word;

constexpr Word WORD_ONES = ~Word(0) / 0xFF;        // 01h in every byte
constexpr Word WORD_LOW7 = WORD_ONES * 0x7F;
constexpr Word WORD_HIGH = WORD_ONES * 0x80;

inline Word load_word(const uint8_t* p) {
    Word w;
    __builtin_memcpy(&w, p, sizeof w);
    return w;
}

inline void store_word(uint8_t* p, Word w) { __builtin_memcpy(p, &w, sizeof w); }

// The high bit of every byte of w that equals b, and no other bit.
inline Word bytes_equal(Word w, uint8_t b) {
    Word x = w ^ (WORD_ONES * b);
    return ~(((x & WORD_LOW7) + WORD_LOW7) | x | WORD_LOW7);
}

// The position (0 for the first byte) of the first byte marked in a
// non-zero mask of bytes_equal.
inline unsigned first_marked(Word mask) {
    return unsigned(sizeof(Word) == 8 ? __builtin_ctzll(mask) : __builtin_ctz(unsigned(mask))) / 8;
}

// a-z to A-Z in one byte, and below in every byte of a word.
inline uint8_t upper_case(uint8_t c) { return uint8_t(c - (uint8_t(c - 'a') < 26 ? 'a' - 'A' : 0)); }

// a-z to A-Z in every byte of w; nothing else changes, the bytes from
// 80h on included.
inline Word upper_case(Word w) {
    Word low7 = w & WORD_LOW7;
    Word from_a = low7 + WORD_ONES * (0x80 - 'a');      // high bit: at least 'a'
    Word past_z = low7 + WORD_ONES * (0x80 - 'z' - 1);  // high bit: beyond 'z'
    Word lower = (from_a ^ past_z) & ~w & WORD_HIGH;
    return w ^ (lower >> 2);                            // 80h >> 2 is the case bit, 20h
}
