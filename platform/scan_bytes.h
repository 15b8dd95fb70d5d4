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

inline unsigned leading_blanks(const uint8_t* p, unsigned from, unsigned len) {
    while (from < len && p[from] == ' ') ++from;
    return from;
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

// The pairs of option_marks, in upper case.
inline bool is_pair(uint8_t a, uint8_t b) {
    return (a == 'I' && b == 'B') || (a == 'R' && b == 'A') || (a == 'B' && b == 'I') || (a == 'G' && b == 'R') ||
           (a == 'M' && b == 'O') || (a == 'O' && b == 'B');
}

inline bool begins_pair(uint8_t a) { return a == 'I' || a == 'R' || a == 'B' || a == 'G' || a == 'M' || a == 'O'; }

inline uint32_t option_marks(const Line& s, unsigned from) {
    uint32_t marks = 0;
    unsigned end = from + OPTION_MARK_SPAN < s.len ? from + OPTION_MARK_SPAN : s.len;
    for (unsigned i = from; i < end; ++i)
        if (i + 1 < s.len && is_pair(s.ch[i], s.ch[i + 1])) marks |= uint32_t(1) << (i - from);
    return marks;
}

inline bool may_mark(const uint8_t* p, unsigned len) {
    for (unsigned i = 0; i + 1 < len; ++i) {
        uint8_t a = upper_case(p[i]), b = p[i + 1];
        if (b == ' ' ? begins_pair(a) : is_pair(a, upper_case(b))) return true;
    }
    return false;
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
