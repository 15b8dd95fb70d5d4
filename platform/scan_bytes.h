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

inline uint32_t option_marks(const Line& s, unsigned from) {
    uint32_t marks = 0;
    unsigned end = from + OPTION_MARK_SPAN < s.len ? from + OPTION_MARK_SPAN : s.len;
    for (unsigned i = from; i < end; ++i) {
        uint8_t a = s.ch[i], b = i + 1 < s.len ? s.ch[i + 1] : 0;
        bool pair = (a == 'I' && b == 'B') || (a == 'R' && b == 'A') || (a == 'B' && b == 'I') ||
                    (a == 'G' && b == 'R') || (a == 'M' && b == 'O') || (a == 'O' && b == 'B');
        if (pair) marks |= uint32_t(1) << (i - from);
    }
    return marks;
}

}  // namespace scan_bytes
