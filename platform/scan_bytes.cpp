// The byte loops one byte at a time: the smallest code, for the DOS build,
// and correct on any processor.
#include "scan.h"

#include "scan_bytes.h"

const uint8_t* find_line_end(const uint8_t* p, const uint8_t* end) { return scan_bytes::find_line_end(p, end); }

uint64_t line_end_marks(const uint8_t* p) { return scan_bytes::line_end_marks(p); }

void copy_spans(uint8_t* to, const uint8_t* from, unsigned len) { __builtin_memcpy(to, from, len); }

void normalise(Line& s) { scan_bytes::normalise(s, 0, 0); }

const uint8_t* find_byte(const uint8_t* p, const uint8_t* end, uint8_t b) { return scan_bytes::find_byte(p, end, b); }

const uint8_t* skip_byte(const uint8_t* p, const uint8_t* end, uint8_t b) { return scan_bytes::skip_byte(p, end, b); }

const uint8_t* find_pair(const uint8_t* p, const uint8_t* end, const BytePair* pairs, unsigned n) {
    return scan_bytes::find_pair(p, end, pairs, n);
}

uint32_t pair_marks(const uint8_t* p, const uint8_t* end, const BytePair* pairs, unsigned n) {
    return scan_bytes::pair_marks(p, end, pairs, n);
}
