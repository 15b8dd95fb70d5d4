// The byte loops of scan.h one byte at a time: the whole of the portable
// implementation, and what a vector implementation leaves over at the
// ends.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "letters.h"
#include "scan.h"

namespace scan_bytes {

enum : uint8_t { LF = 0x0A, CR = 0x0D, CTRL_Z = 0x1A };

inline bool ends_line(uint8_t b) { return b == CR || b == LF || b == CTRL_Z; }

inline const uint8_t* find_line_end(const uint8_t* p, const uint8_t* end) {
    while (p < end && !ends_line(*p)) ++p;
    return p;
}

inline uint64_t line_end_marks(const uint8_t* p) {
    uint64_t m = 0;
    for (unsigned i = 0; i < MARK_WINDOW; ++i) m |= uint64_t(ends_line(p[i])) << i;
    return m;
}

// Normalises s.ch[from, s.len) onto s.ch[kept...]; kept <= from.
inline void normalise(Line& s, unsigned from, unsigned kept) {
    for (unsigned i = from; i < s.len; ++i) {
        uint8_t c = s.ch[i];
        s.ch[kept] = upper_case(c);
        kept += c != ' ';
    }
    s.len = uint8_t(kept);
}

inline const uint8_t* find_byte(const uint8_t* p, const uint8_t* end, uint8_t b) {
    while (p < end && *p != b) ++p;
    return p;
}

inline const uint8_t* skip_byte(const uint8_t* p, const uint8_t* end, uint8_t b) {
    while (p < end && *p == b) ++p;
    return p;
}

// The byte b as find_pair matches it against want: a letter in either
// case, any other byte only itself.
inline bool matches(uint8_t b, uint8_t want) { return upper_case(b) == upper_case(want); }

// A byte's low five bits, which a letter's two cases share: the bit of
// its fold in a set of them.
inline uint32_t fold_bit(uint8_t b) { return uint32_t(1) << (b & 0x1F); }

// The folds of the pairs' first bytes: a byte whose fold is not among
// them begins none of the pairs, which one look tells.
inline uint32_t first_folds(const BytePair* pairs, unsigned n) {
    uint32_t folds = 0;
    for (unsigned k = 0; k < n; ++k) folds |= fold_bit(pairs[k].first);
    return folds;
}

inline bool pair_at(const uint8_t* p, const BytePair* pairs, unsigned n) {
    for (unsigned k = 0; k < n; ++k)
        if (matches(p[0], pairs[k].first) && matches(p[1], pairs[k].second)) return true;
    return false;
}

inline const uint8_t* find_pair(const uint8_t* p, const uint8_t* end, const BytePair* pairs, unsigned n) {
    const uint32_t folds = first_folds(pairs, n);
    for (; end - p > 1; ++p)
        if ((folds & fold_bit(p[0])) && pair_at(p, pairs, n)) return p;
    return end;
}

inline uint32_t pair_marks(const uint8_t* p, const uint8_t* end, const BytePair* pairs, unsigned n) {
    const uint32_t folds = first_folds(pairs, n);
    uint32_t m = 0;
    const unsigned len = end - p < ptrdiff_t(PAIR_WINDOW + 1) ? unsigned(end - p) : PAIR_WINDOW + 1;
    for (unsigned i = 0; i + 1 < len; ++i)
        if ((folds & fold_bit(p[i])) && pair_at(p + i, pairs, n)) m |= uint32_t(1) << i;
    return m;
}

}  // namespace scan_bytes
