// The byte loops of scan.h one byte at a time: the whole of the portable
// implementation, and what a vector implementation leaves over at the
// ends.
#pragma once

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

// The byte b as find_pair matches it against want: a letter in either
// case, any other byte only itself.
inline bool matches(uint8_t b, uint8_t want) { return upper_case(b) == upper_case(want); }

inline const uint8_t* find_pair(const uint8_t* p, const uint8_t* end, const BytePair* pairs, unsigned n) {
    for (; end - p > 1; ++p)
        for (unsigned k = 0; k < n; ++k)
            if (matches(p[0], pairs[k].first) && matches(p[1], pairs[k].second)) return p;
    return end;
}

}  // namespace scan_bytes
