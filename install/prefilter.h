// The pre-filter: a look at a line as read that lets most lines of a
// configuration be copied without their normalised copy and the decision
// table (convert.h), and a stand-in for the normalised copy where the
// rules look only at its first bytes and its last.  It is there only for
// speed: the DOS build leaves it out (SPEED_PATHS in tuning.h), and the
// conversion is the same with it and without it.
#pragma once

#include "convert.h"
#include "scan.h"
#include "textline.h"

// True only where the rules, with no statement continued into T, copy T
// as read, leave every option flag as it is and leave no continuation: T
// does not end in a backslash, and it either cannot begin an option line
// or a GRAPHICS statement, or cannot name any word of the rules.  The
// proof, for the normalised copy S of T (its letters upper-cased, its
// blanks removed):
//   - The last byte of S is the last byte of T that is not a blank; it is
//     no backslash, so S is not continued.  Rows 2, 3 and 4 then leave no
//     continuation, and row 1 leaves the one it found: none.
//   - The first byte of S is the first byte of T that is not a blank,
//     upper-cased.  Where it is not the first letter of OPTIONS or of
//     GRAPHICS=, S begins with neither: only rows 1 and 4 can be taken,
//     and both copy T and leave the flags.
//   - Every word of words::ALL (the option names, the symbol words and
//     GRAPHICS=) begins with two letters, and a pair of letters in S is
//     two bytes of T, the same letters in either case, with nothing but
//     blanks between them.  The pre-filter looks at every such place in
//     T (find_word_start, then the next byte that is not a blank), but in
//     a leading OPTIONS= with no blank, where none is; where it finds
//     none, S holds no word of the list.  Then the option scan
//     finds no option and S is no symbol option, so row 2 copies T and
//     leaves the flags; and S is no GRAPHICS statement, so row 3 cannot
//     be taken.
// False says nothing: the rules then decide.
bool copied_as_read(const LineView& T);

// How many of the first bytes of a line's normalised copy the rules look
// at outside row 2: the first (a comment), and the words that begin an
// option line and a GRAPHICS statement.
constexpr uint8_t STAND_IN_PREFIX =
    words::OPTIONS.len > words::GRAPHICS_STATEMENT.len ? words::OPTIONS.len : words::GRAPHICS_STATEMENT.len;

// A stand-in for the normalised copy N of T, made in S from the first
// bytes of T alone, where in the state cont the rules look at no more of
// N than its first bytes and its last: then true.  False where they may
// need all of N, or where those first bytes of T hold too few of N's.
// The rules look at all of N only in row 2, whose condition is that cont
// is CONTO, or that it is NOCONT and N begins with OPTIONS:
//   - Where cont is CONTG or CONTM, the decision table takes row 1 where N
//     is a comment (its first byte is "#"), otherwise row 3 or 4 by the
//     state alone, and looks no further than whether N is continued (its
//     last byte is a backslash).  The stand-in holds N's first byte and
//     its last.
//   - Where cont is NOCONT and N's first byte is no O, row 2 is not taken,
//     and rows 1, 3 and 4 look at N's first STAND_IN_PREFIX bytes at most,
//     and at its last.  The stand-in holds those first bytes (all of N,
//     where it is no longer), then its last byte.
// N's first bytes are the normalised copy of the bytes of T from its
// first byte that is not a blank, and its last byte is the last of them,
// upper-cased.  What a decided line tells beyond the rules takes from N
// only whether it is a comment and whether it is continued.
bool stand_in(Continuation cont, LineWithRoom& S, const LineView& T);
