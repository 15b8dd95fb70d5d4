// The byte loops one byte at a time: the smallest code, for the DOS build,
// and correct on any processor.
#include "scan.h"

#include "scan_bytes.h"

const uint8_t* find_line_end(const uint8_t* p, const uint8_t* end) { return scan_bytes::find_line_end(p, end); }

void copy_spans(uint8_t* to, const uint8_t* from, unsigned len) { __builtin_memcpy(to, from, len); }

unsigned leading_blanks(const uint8_t* p, unsigned len) { return scan_bytes::leading_blanks(p, 0, len); }

void normalise(Line& s) { scan_bytes::normalise(s, 0, 0); }

uint32_t option_marks(const Line& s, unsigned from) { return scan_bytes::option_marks(s, from); }

bool may_mark(const uint8_t* p, unsigned len) { return scan_bytes::may_mark(p, len); }

const uint8_t* find_pair(const uint8_t* p, const uint8_t* end, const BytePair* pairs, unsigned n) {
    return scan_bytes::find_pair(p, end, pairs, n);
}
