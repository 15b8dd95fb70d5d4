// The byte loops 16 bytes at a time with SSE2, which every x86-64
// processor has: each block is compared with every byte sought at once,
// and the hits are taken from the block's mask.  As scan.h allows,
// normalise reads bytes beyond a line in its storage, copy_spans reads
// and writes the room after a line, the searches of bytes and pairs read
// there, and line_end_marks reads its whole window; find_line_end reads nothing
// outside its bytes.
#include "scan.h"

#include <emmintrin.h>
#include <stddef.h>

#include "scan_bytes.h"

namespace {

using scan_bytes::CR;
using scan_bytes::CTRL_Z;

constexpr uint8_t LF_TO_CTRL_Z = 0x10;      // LF and Ctrl-Z differ only in this bit
constexpr unsigned BLOCK = 16;

__m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
__m128i all(uint8_t b) { return _mm_set1_epi8(char(b)); }
__m128i eq(__m128i v, uint8_t b) { return _mm_cmpeq_epi8(v, all(b)); }
unsigned marks(__m128i hits) { return unsigned(_mm_movemask_epi8(hits)); }

// ---- Line ends ----------------------------------------------------------

unsigned line_ends(const uint8_t* p) {
    __m128i v = load(p);
    return marks(_mm_or_si128(eq(v, CR), eq(_mm_or_si128(v, all(LF_TO_CTRL_Z)), CTRL_Z)));
}

// ---- Normalising ----------------------------------------------------------

// The bytes a-z: v + 1Fh puts them, and only them, at -128 to -103.
__m128i lower_case(__m128i v) {
    constexpr int8_t SHIFT_A_TO_MIN = int8_t(0x80 - 'a');
    constexpr int8_t PAST_Z = int8_t(-128 + 26);
    return _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(SHIFT_A_TO_MIN)), _mm_set1_epi8(PAST_Z));
}

__m128i upper_case(__m128i v, __m128i where) {
    return _mm_xor_si128(v, _mm_and_si128(_mm_and_si128(lower_case(v), where), all(CASE_BIT)));
}

// The first n bytes of a block (all of them from n = 16 on, none for n
// of 0 or less).
__m128i first_bytes(int n) {
    int k = n < int(BLOCK) ? n : int(BLOCK);
    return _mm_cmpgt_epi8(_mm_set1_epi8(char(k)), _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// The lines that normalise takes in one pass of a fixed number of blocks.
constexpr unsigned SHORT_LINE = 2 * BLOCK;

// The positions marked in a block's mask.
unsigned count(unsigned m) {
    m = m - (m >> 1 & 0x5555);
    m = (m & 0x3333) + (m >> 2 & 0x3333);
    m = (m + (m >> 4)) & 0x0F0F;
    return (m + (m >> 8)) & 0x1F;
}

// Moves the bytes of v marked in moving by n places towards the block's
// start, over what is there; the others stay.
template <int N>
__m128i move_down(__m128i v, __m128i moving) {
    return _mm_or_si128(_mm_andnot_si128(moving, v), _mm_srli_si128(_mm_and_si128(moving, v), N));
}

// The bytes of v that are not dropped, in their order, at the start of
// the block; zero after them.  Each byte goes down by the number of
// dropped bytes before it, in steps of 1, 2, 4 and 8 taken by the bits of
// that number: a byte that moves in a step never lands on one that stays.
__m128i pack(__m128i v, __m128i dropped) {
    __m128i by = _mm_slli_si128(_mm_and_si128(dropped, all(1)), 1);
    by = _mm_add_epi8(by, _mm_slli_si128(by, 1));
    by = _mm_add_epi8(by, _mm_slli_si128(by, 2));
    by = _mm_add_epi8(by, _mm_slli_si128(by, 4));
    by = _mm_add_epi8(by, _mm_slli_si128(by, 8));
    v = _mm_andnot_si128(dropped, v);
    by = _mm_andnot_si128(dropped, by);
    __m128i moving = eq(_mm_and_si128(by, all(1)), 1);
    v = move_down<1>(v, moving);
    by = move_down<1>(by, moving);
    moving = eq(_mm_and_si128(by, all(2)), 2);
    v = move_down<2>(v, moving);
    by = move_down<2>(by, moving);
    moving = eq(_mm_and_si128(by, all(4)), 4);
    v = move_down<4>(v, moving);
    by = move_down<4>(by, moving);
    return move_down<8>(v, eq(_mm_and_si128(by, all(8)), 8));
}

// ---- Searches ---------------------------------------------------------------

// Where the bytes of v match want as find_pair matches them: a letter in
// either case (with the case bit set on both sides, only its two cases
// meet), any other byte only itself.
__m128i matching(__m128i v, __m128i v_case_bit_set, uint8_t want) {
    return is_letter(want) ? eq(v_case_bit_set, uint8_t(want | CASE_BIT)) : eq(v, want);
}

// The positions of the block at p where one of the pairs begins; reads
// the 17 bytes from p.
unsigned pair_starts(const uint8_t* p, const BytePair* pairs, unsigned n) {
    const __m128i v = load(p), next = load(p + 1);
    const __m128i v_up = _mm_or_si128(v, all(CASE_BIT)), next_up = _mm_or_si128(next, all(CASE_BIT));
    __m128i hits = _mm_setzero_si128();
    // Unrolled, so that pairs that are constants become constant compares.
#pragma GCC unroll 16
    for (unsigned k = 0; k < n; ++k)
        hits = _mm_or_si128(hits, _mm_and_si128(matching(v, v_up, pairs[k].first), matching(next, next_up, pairs[k].second)));
    return marks(hits);
}

}  // namespace

uint64_t line_end_marks(const uint8_t* p) {
    static_assert(MARK_WINDOW == 4 * BLOCK, "a window is four blocks");
    return uint64_t(line_ends(p)) | uint64_t(line_ends(p + BLOCK)) << BLOCK |
           uint64_t(line_ends(p + 2 * BLOCK)) << 2 * BLOCK | uint64_t(line_ends(p + 3 * BLOCK)) << 3 * BLOCK;
}

const uint8_t* find_line_end(const uint8_t* p, const uint8_t* end) {
    const uint8_t* const start = p;
    // A window a step: nearly every line ends within the first step.
    for (; end - p >= ptrdiff_t(MARK_WINDOW); p += MARK_WINDOW)
        if (uint64_t m = line_end_marks(p)) return p + __builtin_ctzll(m);
    for (; end - p >= ptrdiff_t(BLOCK); p += BLOCK)
        if (unsigned m = line_ends(p)) return p + __builtin_ctz(m);
    if (p == end || end - start < ptrdiff_t(BLOCK)) return scan_bytes::find_line_end(p, end);
    // The rest lies in the block that ends at end, whose bytes before p
    // hold no line end.
    if (unsigned m = line_ends(end - BLOCK) >> (BLOCK - unsigned(end - p))) return p + __builtin_ctz(m);
    return end;
}

void copy_spans(uint8_t* to, const uint8_t* from, unsigned len) {
    static_assert(COPY_SPAN == 4 * BLOCK, "a span is four blocks");
    // The first span is copied whatever len is: the one decision is then
    // whether a line is longer than a span, which hardly any is.
    unsigned i = 0;
    do {
        __m128i a = load(from + i), b = load(from + i + BLOCK);
        __m128i c = load(from + i + 2 * BLOCK), d = load(from + i + 3 * BLOCK);
        store(to + i, a);
        store(to + i + BLOCK, b);
        store(to + i + 2 * BLOCK, c);
        store(to + i + 3 * BLOCK, d);
        i += COPY_SPAN;
    } while (i < len);
}

void normalise(Line& s) {
    const unsigned len = s.len;
    if (len <= SHORT_LINE) {
        // A short line without blanks, nearly every option line, in blocks
        // that are each upper-cased within the line and stored back whole.
        __m128i v[SHORT_LINE / BLOCK], inside[SHORT_LINE / BLOCK];
        unsigned blanks = 0;
        for (unsigned k = 0; k < SHORT_LINE / BLOCK; ++k) {
            v[k] = load(s.ch + k * BLOCK);
            inside[k] = first_bytes(int(len) - int(k * BLOCK));
            blanks |= marks(_mm_and_si128(eq(v[k], ' '), inside[k]));
        }
        if (blanks == 0) {
            for (unsigned k = 0; k < SHORT_LINE / BLOCK; ++k) store(s.ch + k * BLOCK, upper_case(v[k], inside[k]));
            return;
        }
    }
    // Block by block, each upper-cased and packed without its blanks to
    // where the kept bytes have come to, behind the bytes still to read.
    unsigned kept = 0, b = 0;
    for (; b + BLOCK <= len; b += BLOCK) {
        __m128i v = load(s.ch + b), up = upper_case(v, all(0xFF)), blank = eq(v, ' ');
        unsigned blanks = marks(blank);
        store(s.ch + kept, blanks == 0 ? up : pack(up, blank));
        kept += BLOCK - count(blanks);
    }
    if (b == len) {
        s.len = uint8_t(kept);
        return;
    }
    // The last bytes, in one block where the storage holds one from them,
    // otherwise byte by byte; the bytes beyond the line are stored back
    // as they were.
    if (b + BLOCK > TEXT_LINE_MAX) return scan_bytes::normalise(s, b, kept);
    __m128i v = load(s.ch + b), inside = first_bytes(int(len - b));
    __m128i dropped = _mm_or_si128(eq(v, ' '), _mm_andnot_si128(inside, all(0xFF)));
    unsigned stays = BLOCK - count(marks(dropped));
    __m128i packed = pack(upper_case(v, inside), dropped), there = load(s.ch + kept), mine = first_bytes(int(stays));
    store(s.ch + kept, _mm_or_si128(_mm_and_si128(mine, packed), _mm_andnot_si128(mine, there)));
    s.len = uint8_t(kept + stays);
}

namespace {

// The first position in [p, end) whose byte is b, or is not, by the marks
// that differ from other: none for the one, all for the other.
template <unsigned OTHER>
const uint8_t* find_mark(const uint8_t* p, const uint8_t* end, uint8_t b) {
    static_assert(COPY_SPAN >= BLOCK, "a block from the last byte ends in the room");
    for (; p < end; p += BLOCK)
        if (unsigned m = marks(eq(load(p), b)) ^ OTHER) {
            const uint8_t* at = p + __builtin_ctz(m);
            return at < end ? at : end;
        }
    return end;
}

constexpr unsigned ALL_OF_A_BLOCK = (1u << BLOCK) - 1;

}  // namespace

const uint8_t* find_byte(const uint8_t* p, const uint8_t* end, uint8_t b) { return find_mark<0>(p, end, b); }

const uint8_t* skip_byte(const uint8_t* p, const uint8_t* end, uint8_t b) { return find_mark<ALL_OF_A_BLOCK>(p, end, b); }

const uint8_t* find_pair(const uint8_t* p, const uint8_t* end, const BytePair* pairs, unsigned n) {
    static_assert(COPY_SPAN >= BLOCK + 1, "a block and the byte after it fit in the room");
    // A pair that begins at end - 1 or later does not lie inside [p, end).
    if (end - p < 2) return end;
    const uint8_t* const last = end - 1;
    for (;; p += BLOCK) {
        unsigned m = pair_starts(p, pairs, n);
        if (last - p <= ptrdiff_t(BLOCK)) {
            m &= (1u << unsigned(last - p)) - 1;
            return m != 0 ? p + __builtin_ctz(m) : end;
        }
        if (m != 0) return p + __builtin_ctz(m);
    }
}

uint32_t pair_marks(const uint8_t* p, const uint8_t* end, const BytePair* pairs, unsigned n) {
    static_assert(PAIR_WINDOW == 2 * BLOCK, "a window is two blocks");
    // The places before end - 1, and no more than a window of them.
    const ptrdiff_t places = end - p - 1;
    if (places <= 0) return 0;
    uint32_t m = pair_starts(p, pairs, n);
    if (places > ptrdiff_t(BLOCK)) m |= uint32_t(pair_starts(p + BLOCK, pairs, n)) << BLOCK;
    return places >= ptrdiff_t(PAIR_WINDOW) ? m : m & ((uint32_t(1) << places) - 1);
}
