// The converter's rules of convert.h: the tests on the normalised line,
// the option scan, and the decision table that takes them row by row.
// The files are UPDATECNF's (install.cpp).
#include "convert.h"

#include "install.h"
#include "prefilter.h"
#include "scan.h"
#include "tuning.h"

namespace {

// ---- Looking at the normalised line ------------------------------------------

// The first byte alone tells most places from the word.
bool matches_at(const Line& S, unsigned at, Word w) {
    return at + w.len <= S.len && S.ch[at] == uint8_t(w.ch[0]) && __builtin_memcmp(S.ch + at, w.ch, w.len) == 0;
}

bool begins_with(const Line& S, Word w) { return matches_at(S, 0, w); }

// The pairs where a word begins in a normalised line: the words' own
// first two letters.
constexpr WordStarts WORD_STARTS = word_starts(false);

// The places in the window of S from base where a word begins (its first
// two letters stand there): bit i for S.ch[base + i].  The search is built
// into this function (flatten), where its pairs are constants that the
// compiler sees.
[[gnu::flatten]] uint32_t word_starts_at(const Line& S, unsigned base) {
    return pair_marks(S.ch + base, S.ch + S.len, WORD_STARTS.pair, WORD_STARTS.n);
}

// ---- The tests of the decision table -------------------------------------------

// Blanks in front of the "#" do not matter, since S holds none.
bool is_comment(const Line& S) { return S.len > 0 && S.ch[0] == '#'; }

// Nothing is required after the word, not even "=".
bool is_options_start(const Line& S) { return begins_with(S, words::OPTIONS); }

bool is_graphics_start(const Line& S) { return begins_with(S, words::GRAPHICS_STATEMENT); }

// Blanks after the backslash do not matter, since S holds none; any other
// byte after it does.
bool is_continued(const Line& S) { return S.len > 0 && S.ch[S.len - 1] == '\\'; }

// ---- The option scan ------------------------------------------------------------

// How S names an option: set, where "," or "OPTIONS=" stands right before
// its name; negated, where one of them stands right before "!" and the
// name.
struct Named {
    bool set, negated;
};

// Whether "," or "OPTIONS=" ends right before at.
bool anchored(const Line& S, unsigned at) {
    return (at >= 1 && S.ch[at - 1] == ',') ||
           (at >= words::OPTIONS_IS.len && matches_at(S, at - words::OPTIONS_IS.len, words::OPTIONS_IS));
}

// What the option's name at at, if it stands there, tells of it.
void note(const Line& S, unsigned at, Word name, Named& n) {
    if (!matches_at(S, at, name)) return;
    n.set |= anchored(S, at);
    n.negated |= at >= 1 && S.ch[at - 1] == '!' && anchored(S, at - 1);
}

// "GRAPHICS:" (the colon counts only after GRAPHICS), "MONSTERS" or
// "OBJECTS", at at.
bool symbol_word_at(const Line& S, unsigned at) {
    return matches_at(S, at, words::GRAPHICS_COLON) || matches_at(S, at, words::MONSTERS) ||
           matches_at(S, at, words::OBJECTS);
}

// The option line S: one pass over the places where a word begins tells
// whether S holds a symbol option, anywhere, and how it names each option.
// A line that holds one is dropped, and with it what it names: then the
// flags stay as they were, and the answer is true.  Otherwise the six
// tests, in this order: within one line a negation beats a setting; over
// several lines the last line that names the option decides.
bool SCANOPTIONS(Conversion& c, const Line& S) {
    Named ibm = {}, rawio = {}, bios = {};
    for (unsigned base = 0; base < S.len; base += PAIR_WINDOW)
        for (uint32_t m = word_starts_at(S, base); m != 0; m &= m - 1) {
            const unsigned at = base + unsigned(__builtin_ctz(m));
            if (symbol_word_at(S, at)) return true;
            note(S, at, words::IBMGRAPHICS, ibm);
            note(S, at, words::RAWIO, rawio);
            note(S, at, words::BIOS, bios);
        }
    if (ibm.set) c.IBM = true;
    if (rawio.set) c.RAWIO = true;
    if (bios.set) c.BIOS = true;
    if (c.IBM && ibm.negated) c.IBM = false;
    if (c.RAWIO && rawio.negated) c.RAWIO = false;
    if (c.BIOS && bios.negated) c.BIOS = false;
    return false;
}

// S: the normalised copy of T.
void NORMALISE(LineWithRoom& S, const LineView& T) {
    S.len = T.len;
    copy_spans(S.ch, T.ch, T.len);
    MASSAGE(S);
}

}  // namespace

// The rows are taken from the top; the first whose condition holds
// decides.
bool DECIDE(Conversion& c, const LineWithRoom& S) {
    // Row 1: a comment never starts, ends or breaks a continuation.
    if (is_comment(S)) return true;
    const bool continued = is_continued(S);
    // Row 2: an option line, or the continuation of one, is scanned for
    // its options; one that holds a symbol option is dropped, and with it
    // what its scan would set or clear: the new file does not hold it.
    if (c.CONT == CONTO || (c.CONT == NOCONT && is_options_start(S))) {
        const bool copied = !SCANOPTIONS(c, S);
        c.CONT = !continued ? NOCONT : copied ? CONTO : CONTG;
        return copied;
    }
    // Row 3: a GRAPHICS statement, or what a dropped line continues into.
    if (c.CONT == CONTG || (c.CONT == NOCONT && is_graphics_start(S))) {
        c.CONT = continued ? CONTG : NOCONT;
        return false;
    }
    // Row 4: anything else, whatever it holds, is copied unscanned.
    c.CONT = continued ? CONTM : NOCONT;
    return true;
}

namespace {

// Which symbol line T is, whole, as the installer appends it; none:
// SYMBOL_LINE_COUNT.
uint8_t symbol_line(const LineView& T) {
    // Unrolled, so that each line's length is a constant.
#pragma GCC unroll 4
    for (uint8_t k = 0; k < SYMBOL_LINE_COUNT; ++k)
        if (T.len == SYMBOL_LINES[k].len && __builtin_memcmp(T.ch, SYMBOL_LINES[k].ch, SYMBOL_LINES[k].len) == 0) return k;
    return SYMBOL_LINE_COUNT;
}

// What the line T, decided, tells of the old file and the new one.  A line
// the pre-filter copies is none of the symbol lines (each begins with
// OPTIONS and names a symbol word) and, the conversion being PLAIN, leaves
// all this as it is.
void note_line(Conversion& c, const LineView& T, const Line& S, bool copied) {
    const uint8_t symbol = symbol_line(T);
    if (symbol != SYMBOL_LINE_COUNT) c.CONVERTED = true;
    if (copied) {
        if (!is_comment(S)) c.OPEN = is_continued(S);
        if (c.TAIL != 0) c.CHANGED = true;
        c.TAIL = 0;
    } else if (symbol == c.TAIL && !c.OPEN) {
        ++c.TAIL;
    } else {
        c.CHANGED = true;
    }
    if (SPEED_PATHS) c.PLAIN = c.CONT == NOCONT && !c.OPEN && c.TAIL == 0;
}

}  // namespace

bool DECIDELINE(Conversion& c, const LineView& T, const LineWithRoom& S) {
    const bool copied = DECIDE(c, S);
    note_line(c, T, S, copied);
    return copied;
}

namespace {

// The rules' way, out of line: the pre-filter's look stays in its
// callers' loops, which most lines leave at once.  Where the rules look
// only at the normalised copy's first bytes and its last, the
// pre-filter's stand-in for it serves.
[[gnu::noinline]] bool DECIDE_AS_READ(Conversion& c, const LineView& T, LineWithRoom& S) {
    if (!(SPEED_PATHS && stand_in(c.CONT, S, T))) NORMALISE(S, T);
    return DECIDELINE(c, T, S);
}

}  // namespace

bool CONVERTLINE(Conversion& c, const LineView& T, LineWithRoom& S) {
    if (SPEED_PATHS && c.PLAIN && copied_as_read(T)) return true;
    return DECIDE_AS_READ(c, T, S);
}
