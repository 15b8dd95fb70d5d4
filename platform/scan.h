// The byte loops that run once per byte of a file: line ends in a read
// buffer, copies of lines, the normalised copy of a line, and the search
// for pairs of bytes.  Generic services on bytes: what the bytes mean to
// a program (which words it looks for) is the caller's.  One
// implementation per processor, chosen at link time: a vector one where
// every processor of the family has the vector unit, and a portable one
// byte by byte (the DOS build, and any other processor).
#pragma once

#include <stdint.h>

#include "textline.h"

// The first CR, LF or Ctrl-Z in [p, end), or end.  Reads nothing outside
// [p, end).
const uint8_t* find_line_end(const uint8_t* p, const uint8_t* end);

// Line ends a window at a time, for a caller that takes many in a row:
// bit i for p[i], a CR, LF or Ctrl-Z, in the window of bytes from p.  All
// of them are read, so they must be there: a buffer's room after its
// bytes counts (below), and the marks of what lies past its bytes are the
// caller's to drop.
constexpr unsigned MARK_WINDOW = 64;
uint64_t line_end_marks(const uint8_t* p);

// The copies of lines go in whole spans of this many bytes.
constexpr unsigned COPY_SPAN = 64;

// Copies len bytes between places that do not overlap, in whole spans, at
// least one: up to COPY_SPAN bytes after them may be read and written as
// well, so both places must have that room.  One span holds nearly every
// line, so a copy takes no decision on its length.
void copy_spans(uint8_t* to, const uint8_t* from, unsigned len);

// The first position in [p, end) that holds the byte b, or end; and the
// first that holds another byte.  Like find_pair (below), they may read up
// to COPY_SPAN bytes after end.
const uint8_t* find_byte(const uint8_t* p, const uint8_t* end, uint8_t b);
const uint8_t* skip_byte(const uint8_t* p, const uint8_t* end, uint8_t b);

// A line with the room after it that copy_spans and the searches take.
struct LineWithRoom : Line {
    uint8_t room[COPY_SPAN];
};

// Letters a-z upper-cased, every blank (20h) removed, in place.  Changes
// nothing beyond the line's length.
void normalise(Line& s);

// Two bytes that find_pair looks for, the second directly after the
// first.  A letter (a-z, A-Z) matches in either case, any other byte only
// itself.
struct BytePair {
    uint8_t first, second;
};

// The first position in [p, end) where one of the n pairs begins with both
// of its bytes inside [p, end); end where none does.  Like copy_spans, it
// may read up to COPY_SPAN bytes after end, so that room must be there.
// Fastest where the pairs are constants that the compiler sees, from a
// caller that is the only one.
const uint8_t* find_pair(const uint8_t* p, const uint8_t* end, const BytePair* pairs, unsigned n);

// All the places in a window of bytes from p where one of the pairs
// begins with both of its bytes inside [p, end), as find_pair finds the
// first: bit i for p[i], at most PAIR_WINDOW bits.  For a caller that
// wants every place.  It reads as find_pair does.
constexpr unsigned PAIR_WINDOW = 32;
uint32_t pair_marks(const uint8_t* p, const uint8_t* end, const BytePair* pairs, unsigned n);
