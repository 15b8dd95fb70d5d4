// The pre-filter: a look at a line as read that lets most lines of a
// configuration be copied without their normalised copy and the decision
// table (convert.h), and a stand-in for the normalised copy where the
// rules look at its ends alone.  It is there only for speed: the DOS
// build leaves it out (SPEED_PATHS in tuning.h), and the conversion is
// the same with it and without it.
#pragma once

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
//     T (find_word_start, then the next byte that is not a blank); where
//     it finds none, S holds no word of the list.  Then the option scan
//     finds no option and S is no symbol option, so row 2 copies T and
//     leaves the flags; and S is no GRAPHICS statement, so row 3 cannot
//     be taken.
// False says nothing: the rules then decide.
bool copied_as_read(const LineView& T);

// S: a stand-in for the normalised copy of T where a statement other than
// an option line is continued into T (CONTG, CONTM): the first and the
// last byte of T that are not blanks (one byte where they are one, none
// where T holds only blanks).  The rules decide the same on it, and leave
// the same, as on the normalised copy.  The proof: those bytes are the
// first and the last byte of the normalised copy, but for the case of a
// letter.  In these states the decision table takes row 1 where the line
// is a comment (its first byte is "#"), otherwise row 3 or 4 by the state
// alone, and then looks only at whether the line is continued (its last
// byte is a backslash); what a decided line tells beyond the rules is
// taken from T, and from the normalised copy those two tests alone.
void ends_stand_in(LineWithRoom& S, const LineView& T);
