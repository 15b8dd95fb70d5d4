// The pre-filter of prefilter.h, on the words of the rules (convert.h):
// the line's first and last bytes that are not blanks, and the places
// where a word may begin, each looked at up to the next byte that is not
// a blank; and the stand-in of those first and last bytes.
#include "prefilter.h"

#include "convert.h"
#include "letters.h"

namespace {

// Where the normalised copy of a line as read may hold a word's first two
// letters.
constexpr WordStarts WORD_STARTS = word_starts(true);

// The first place in [p, end), a line as read, where one of them may
// stand.  The line has the room after it that find_pair reads.  Built
// into this function (flatten), for these pairs as constants.
[[gnu::flatten]] const uint8_t* find_word_start(const uint8_t* p, const uint8_t* end) {
    return find_pair(p, end, WORD_STARTS.pair, WORD_STARTS.n);
}

bool ends_in_backslash(const LineView& T) {
    unsigned i = T.len;
    while (i > 0 && T.ch[i - 1] == ' ') --i;
    return i > 0 && T.ch[i - 1] == '\\';
}

// Whether the normalised copy may begin with OPTIONS or GRAPHICS=: its
// first byte is the first byte of T that is not a blank, upper-cased.
bool may_begin_statement(const LineView& T) {
    unsigned i = 0;
    while (i < T.len && T.ch[i] == ' ') ++i;
    if (i == T.len) return false;
    const uint8_t lead = upper_case(T.ch[i]);
    return lead == uint8_t(words::OPTIONS.ch[0]) || lead == uint8_t(words::GRAPHICS_STATEMENT.ch[0]);
}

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

bool may_name_word(const LineView& T) {
    const uint8_t* const end = T.ch + T.len;
    for (const uint8_t* p = T.ch; (p = find_word_start(p, end)) != end; ++p)
        if (begins_word(p, end)) return true;
    return false;
}

}  // namespace

bool copied_as_read(const LineView& T) {
    return !ends_in_backslash(T) && !(may_begin_statement(T) && may_name_word(T));
}

void ends_stand_in(LineWithRoom& S, const LineView& T) {
    unsigned first = 0, last = T.len;
    while (first < last && T.ch[first] == ' ') ++first;
    while (last > first && T.ch[last - 1] == ' ') --last;
    S.len = 0;
    if (first == last) return;
    S.ch[S.len++] = T.ch[first];
    if (last - 1 > first) S.ch[S.len++] = T.ch[last - 1];
}
