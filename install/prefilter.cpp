// The pre-filter of prefilter.h, on the words of the rules (convert.h):
// the line's first and last bytes that are not blanks, and the places
// where a word may begin, each looked at up to the next byte that is not
// a blank; and the stand-in of the normalised copy's first bytes and its
// last.
#include "prefilter.h"

#include "convert.h"
#include "letters.h"

namespace {

// Where the normalised copy of a line as read may hold a word's first two
// letters: where the line holds a blank, and where it holds none.
constexpr WordStarts WORD_STARTS = word_starts(true), WORD_STARTS_WITHOUT_BLANKS = word_starts(false);

// The first place in [p, end), a line as read, where one of them may
// stand.  The line has the room after it that find_byte and find_pair
// read.  Both searches are built into this function (flatten), for their
// pairs as constants.
[[gnu::flatten]] const uint8_t* find_word_start(const uint8_t* p, const uint8_t* end) {
    if (find_byte(p, end, ' ') == end) return find_pair(p, end, WORD_STARTS_WITHOUT_BLANKS.pair, WORD_STARTS_WITHOUT_BLANKS.n);
    return find_pair(p, end, WORD_STARTS.pair, WORD_STARTS.n);
}

// The first letters of OPTIONS and GRAPHICS=, in either case: with the
// case bit set, no other byte meets them.
constexpr uint8_t LEAD_O = uint8_t(words::OPTIONS.ch[0] | CASE_BIT), LEAD_G = uint8_t(words::GRAPHICS_STATEMENT.ch[0] | CASE_BIT);

// Whether a word's first two letters begin in the normalised copy at the
// byte p: its first letter at p, its second the next byte that is not a
// blank.
bool begins_word(const uint8_t* p, const uint8_t* end) {
    const uint8_t* q = p + 1;
    while (q < end && *q == ' ') ++q;
    if (q == end) return false;
    for (Word w : words::ALL)
        if (upper_case(p[0]) == uint8_t(w.ch[0]) && upper_case(*q) == uint8_t(w.ch[1])) return true;
    return false;
}

using words::OPTIONS_IS;

// Whether no word's first two letters stand in the word w, nor begin at
// its last byte: a line that begins with w, as read with no blank in it,
// holds no word's start before the byte after w.
constexpr bool begins_no_word(Word w) {
    for (uint8_t i = 0; i < w.len; ++i)
        for (Word v : words::ALL)
            if (w.ch[i] == v.ch[0] && (i + 1 == w.len || w.ch[i + 1] == v.ch[1])) return false;
    return true;
}
static_assert(begins_no_word(OPTIONS_IS), "a word may begin within OPTIONS=");

// OPTIONS= in lower case, and the case bit of each of its letters, in
// the order of the bytes: eight of them, compared as one 64-bit number.
struct Head {
    uint8_t lower[8], fold[8];
};
constexpr Head options_head() {
    Head h = {};
    for (uint8_t i = 0; i < OPTIONS_IS.len; ++i) {
        const bool letter = uint8_t(OPTIONS_IS.ch[i] - 'A') < 26;
        h.fold[i] = letter ? CASE_BIT : 0;
        h.lower[i] = uint8_t(OPTIONS_IS.ch[i] | h.fold[i]);
    }
    return h;
}
constexpr Head OPTIONS_HEAD = options_head();
static_assert(OPTIONS_IS.len == sizeof OPTIONS_HEAD.lower, "OPTIONS= is one word of eight bytes");

// Whether T begins with OPTIONS=, in either case: its first eight bytes,
// their letters' case bit set, are OPTIONS= in lower case.  They are read
// even from a shorter line, in its room.
bool begins_with_options_is(const LineView& T) {
    uint64_t head, fold, lower;
    __builtin_memcpy(&head, T.ch, sizeof head);
    __builtin_memcpy(&fold, OPTIONS_HEAD.fold, sizeof fold);
    __builtin_memcpy(&lower, OPTIONS_HEAD.lower, sizeof lower);
    return T.len >= OPTIONS_IS.len && (head | fold) == lower;
}

// The search passes over a leading OPTIONS=, which begins no word.
bool may_name_word(const LineView& T) {
    const uint8_t* const end = T.ch + T.len;
    const uint8_t* p = T.ch + (begins_with_options_is(T) ? OPTIONS_IS.len : 0);
    for (; (p = find_word_start(p, end)) != end; ++p)
        if (begins_word(p, end)) return true;
    return false;
}

}  // namespace

// The normalised copy's last byte is the last byte of T that is not a
// blank, and its first byte the first of them, upper-cased.
bool copied_as_read(const LineView& T) {
    unsigned last = T.len;
    while (last > 0 && T.ch[last - 1] == ' ') --last;
    if (last == 0) return true;
    if (T.ch[last - 1] == '\\') return false;
    unsigned first = 0;
    while (T.ch[first] == ' ') ++first;
    const uint8_t lead = T.ch[first] | CASE_BIT;
    return (lead != LEAD_O && lead != LEAD_G) || !may_name_word(T);
}

namespace {

// The bytes of T that the stand-in normalises, from the first that is not
// a blank: enough for STAND_IN_PREFIX and the blanks of nearly any line
// between, in one pass of normalise's quickest loop.
constexpr uint8_t STAND_IN_SOURCE = 16;
static_assert(STAND_IN_SOURCE >= STAND_IN_PREFIX, "the stand-in's source can hold its prefix");

}  // namespace

bool stand_in(Continuation cont, LineWithRoom& S, const LineView& T) {
    unsigned prefix;
    if (cont == CONTG || cont == CONTM) prefix = 1;
    else if (cont == NOCONT) prefix = STAND_IN_PREFIX;
    else return false;
    const unsigned first = unsigned(skip_byte(T.ch, T.ch + T.len, ' ') - T.ch);
    if (prefix > 1 && first < T.len && upper_case(T.ch[first]) == uint8_t(words::OPTIONS.ch[0])) return false;
    unsigned last = T.len;
    while (last > first && T.ch[last - 1] == ' ') --last;
    const unsigned span = last - first;
    if (prefix == 1 || span == 0) {
        S.len = 0;
        if (span > 0) S.ch[S.len++] = upper_case(T.ch[first]);
        if (span > 1) S.ch[S.len++] = upper_case(T.ch[last - 1]);
        return true;
    }
    // copy_spans reads its whole span from T's first byte that is not a
    // blank: within T's room.
    S.len = uint8_t(span < STAND_IN_SOURCE ? span : STAND_IN_SOURCE);
    copy_spans(S.ch, T.ch + first, S.len);
    normalise(S);
    if (span <= STAND_IN_SOURCE) return true;
    if (S.len < prefix) return false;
    S.len = uint8_t(prefix);
    S.ch[S.len++] = upper_case(T.ch[last - 1]);
    return true;
}
