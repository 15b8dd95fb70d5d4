// The converter's rules: what becomes of one line of the old NETHACK.CNF,
// decided on its normalised copy, and the continuation state and option
// flags that the lines carry from one to the next.  No file is read or
// written here: UPDATECNF (install.cpp) reads the lines, writes those that
// are copied, and appends the missing options and the symbol lines.  The
// look that lets most lines pass without their normalised copy is the
// pre-filter (prefilter.h).
#pragma once

#include <stdint.h>

#include "scan.h"
#include "symbols.h"
#include "textline.h"

// What the last line that was not a comment leaves for the next line.
enum Continuation : uint8_t {
    NOCONT,  // it ended a statement: the next line starts a new one
    CONTO,   // a copied OPTIONS line, or a copied continuation of one, ending in a backslash
    CONTG,   // a dropped line ending in a backslash
    CONTM,   // a copied line of any other kind ending in a backslash
};

// What the lines so far leave: the rules' own option flags and
// continuation, and what they tell of the old file and of the new one.
struct Conversion {
    bool RAWIO, BIOS, IBM;  // the option lines so far leave these options on
    Continuation CONT;
    // A line is one of the symbol lines, whole: an earlier run of the
    // installer wrote this configuration.
    bool CONVERTED;
    // The last copied line that is no comment is continued: in the new
    // file it would run on into whatever comes next.
    bool OPEN;
    // How many of the symbol lines, in their order, the lines dropped
    // since the last copied line are.
    uint8_t TAIL;
    // The new file can no longer be the old one's lines: a line was
    // dropped that is not the next symbol line, or one was copied after a
    // symbol line was dropped.
    bool CHANGED;
    // None of CONT, OPEN and TAIL is set: a line that the rules copy as
    // read, leaving the flags, changes none of the above.
    bool PLAIN;
};

// Before the first line: no option on, no continuation, nothing seen.
constexpr Conversion NEW_CONVERSION = {false, false, false, NOCONT, false, false, 0, false, true};

// Whether the new file, made of the lines the rules copied and then the
// lines appended, is the old file's own lines: every line copied but the
// last three, which are the symbol lines, dropped to be appended anew, and
// no option line or continuation's end to append.  Whether each line was
// read as it would be written (with CR LF, whole) is the file's to tell.
constexpr bool copies_itself(const Conversion& c) {
    return !c.CHANGED && c.TAIL == SYMBOL_LINE_COUNT && c.RAWIO && c.BIOS && c.IBM && !c.OPEN;
}

// A word as a normalised line spells it.
struct Word {
    const char* ch;
    uint8_t len;
};

template <unsigned N>
constexpr Word word(const char (&text)[N]) {
    return {text, uint8_t(N - 1)};
}

// The words of the rules, as a normalised line spells them.
namespace words {
// What an option line begins with.
constexpr Word OPTIONS = word("OPTIONS");
// The names of the options that the new configuration has on.
constexpr Word IBMGRAPHICS = word("IBMGRAPHICS");
constexpr Word RAWIO = word("RAWIO");
constexpr Word BIOS = word("BIOS");
// The symbol words.
constexpr Word GRAPHICS_COLON = word("GRAPHICS:");
constexpr Word MONSTERS = word("MONSTERS");
constexpr Word OBJECTS = word("OBJECTS");
// What a GRAPHICS statement begins with.
constexpr Word GRAPHICS_STATEMENT = word("GRAPHICS=");
// What stands before an option's name, where a comma does not, and what
// nearly every option line begins with.
constexpr Word OPTIONS_IS = word("OPTIONS=");

// Every word but OPTIONS, which is only ever looked for at a line's start.
// The rules look for no other words, and the pre-filter takes its pairs
// of letters from this list, so that a word added here is seen by both.
constexpr Word ALL[] = {IBMGRAPHICS, RAWIO, BIOS, GRAPHICS_COLON, MONSTERS, OBJECTS, GRAPHICS_STATEMENT};

// Each word is spelled as a normalised line spells it (no blank, no a-z),
// and begins with two letters: the pair that the searches look for.
constexpr bool normalised_from_two_letters(Word w) {
    if (w.len < 2 || uint8_t(w.ch[0] - 'A') >= 26 || uint8_t(w.ch[1] - 'A') >= 26) return false;
    for (uint8_t i = 0; i < w.len; ++i)
        if (w.ch[i] == ' ' || uint8_t(w.ch[i] - 'a') < 26) return false;
    return true;
}
constexpr bool all_normalised_from_two_letters() {
    for (Word w : ALL)
        if (!normalised_from_two_letters(w)) return false;
    return normalised_from_two_letters(OPTIONS);
}
static_assert(all_normalised_from_two_letters(), "every word is normalised and begins with two letters");
}  // namespace words

// The pairs of bytes that the searches for a word's start look for, each
// once: every word's first two letters and, with blank_after, every word's
// first letter followed by a blank.  In a line that holds no blank (a
// normalised one), each place where one of the first begins starts a
// word's two letters, in either case.  In a line as read its normalised
// copy may hold them wherever a word's first letter, in either case, is
// followed by its second or by a blank, which the copy drops (the
// pre-filter's search).
struct WordStarts {
    BytePair pair[2 * sizeof words::ALL / sizeof words::ALL[0]];
    unsigned n;
};

constexpr void add_pair(WordStarts& s, BytePair b) {
    for (unsigned k = 0; k < s.n; ++k)
        if (s.pair[k].first == b.first && s.pair[k].second == b.second) return;
    s.pair[s.n++] = b;
}

constexpr WordStarts word_starts(bool blank_after) {
    WordStarts s = {};
    for (Word w : words::ALL) add_pair(s, {uint8_t(w.ch[0]), uint8_t(w.ch[1])});
    if (blank_after)
        for (Word w : words::ALL) add_pair(s, {uint8_t(w.ch[0]), ' '});
    return s;
}

// The decision table for the normalised line S in the state c: true when
// the line is copied to the new file, false when it is dropped; c's flags
// and continuation are brought up to date.  A dropped line leaves the
// option flags as they were: what it names goes with it.
bool DECIDE(Conversion& c, const LineWithRoom& S);

// DECIDE on S, the normalised copy of the line T as read or a stand-in for
// it (prefilter.h), and what T tells beyond the rules: the rest of c.
bool DECIDELINE(Conversion& c, const LineView& T, const LineWithRoom& S);

// The same for the line T as read alone: the pre-filter where the platform
// builds it in and c is PLAIN, otherwise DECIDELINE on the normalised copy
// of T made in S, or on the pre-filter's stand-in for it.
bool CONVERTLINE(Conversion& c, const LineView& T, LineWithRoom& S);
