// The pre-filter against the rules it stands in for.  On random lines,
// built to hit the pairs of letters that begin the rules' words, blanks
// between and around them, both cases, backslashes and comments, and in
// every continuation state: the conversion of a line with the pre-filter
// and its stand-in for the normalised copy, as the build has them, equals
// the rules on the line's normalised copy, and leaves the same flags,
// continuation and what the lines tell beyond the rules (a converted
// file, a statement left open, the symbol lines at the end); and wherever the pre-filter says that a line is copied as read,
// the table, with no continuation, copies it, leaves the option flags and
// leaves no continuation.  And the installer itself, which converts the
// lines of its read buffer where they lie, on whole files of such lines
// across several buffers: its new NETHACK.CNF is the plain reference's.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "convert.h"
#include "fuzz/reference_conversion.h"
#include "install.h"
#include "prefilter.h"
#include "support/files.h"
#include "support/run.h"

namespace {

std::string text_of(Word w) { return std::string(w.ch, w.len); }

// Random lines of the pieces that the rules and the pre-filter look at.
class RandomLines {
public:
    std::string line() {
        // Now and then a symbol line of the installer's, whole.
        if (rng_() % 40 == 0) {
            const SymbolLine& l = SYMBOL_LINES[rng_() % SYMBOL_LINE_COUNT];
            return std::string(l.ch, l.len);
        }
        std::string s(rng_() % 4 == 0 ? rng_() % 4 : 0, ' ');
        switch (rng_() % 5) {
        case 0: s += in_any_case(text_of(words::OPTIONS) + "="); break;
        case 1: s += in_any_case(text_of(words::GRAPHICS_STATEMENT)); break;
        case 2: s += '#'; break;
        default: break;
        }
        for (unsigned n = rng_() % 8; n > 0; --n) s += piece();
        if (rng_() % 6 == 0) s += '\\';
        if (rng_() % 5 == 0) s += std::string(1 + rng_() % 3, ' ');
        return s.substr(0, TEXT_LINE_MAX);
    }

    std::mt19937& rng() { return rng_; }

private:
    // A word of the rules, whole, cut short, with blanks in it or with
    // blanks after each of its letters; a pair of its letters; an anchor;
    // a blank; or other bytes.
    std::string piece() {
        static const char* const OTHERS[] = {",", "!", ",!", "=", ":", " ", "  ", "#", "\\", "time", "x", "\t", "\xe9", "I", "r"};
        const Word w = rng_() % 7 == 0 ? words::OPTIONS : words::ALL[rng_() % (sizeof words::ALL / sizeof words::ALL[0])];
        std::string text = text_of(w);
        switch (rng_() % 7) {
        case 0: return in_any_case(text);
        case 1: return in_any_case(text.substr(0, 1 + rng_() % text.size()));
        case 2: return in_any_case(text.insert(1 + rng_() % (text.size() - 1), std::string(1 + rng_() % 2, ' ')));
        case 3: return in_any_case(text.substr(0, 2));
        case 4: {
            std::string spaced;
            for (char c : text) spaced += std::string(1, c) + std::string(1 + rng_() % 2, ' ');
            return in_any_case(spaced);
        }
        default: return OTHERS[rng_() % (sizeof OTHERS / sizeof OTHERS[0])];
        }
    }

    std::string in_any_case(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z' && rng_() % 2) c = char(c - 'A' + 'a');
        return s;
    }

    std::mt19937 rng_{1994};
};

// The line as a text file hands it out: with the room after it, here
// full of the pairs' letters, which must not count.
struct ReadLine {
    explicit ReadLine(const std::string& s) : bytes(s + std::string(COPY_SPAN, 'R') + "AWIO") {
        view.ch = reinterpret_cast<const uint8_t*>(bytes.data());
        view.len = uint8_t(s.size());
    }
    std::string bytes;
    LineView view;
};

// The normalised copy of a line as read.
const LineWithRoom& normalised(const LineView& t) {
    static LineWithRoom s;
    s.len = t.len;
    __builtin_memcpy(s.ch, t.ch, t.len);
    MASSAGE(s);
    return s;
}

// The decision table alone, on the normalised copy.
bool decided(Conversion& c, const LineView& t) { return DECIDE(c, normalised(t)); }

// The rules, on the normalised copy, and what the line tells beyond them.
bool decided_in_full(Conversion& c, const LineView& t) { return DECIDELINE(c, t, normalised(t)); }

// Any state that lines can leave; PLAIN as the rules keep it.
Conversion random_state(std::mt19937& rng) {
    Conversion c = {bool(rng() % 2), bool(rng() % 2), bool(rng() % 2), Continuation(rng() % 4),
                    bool(rng() % 2), rng() % 4 == 0, uint8_t(rng() % 2 ? 0 : rng() % 4), bool(rng() % 2), false};
    c.PLAIN = c.CONT == NOCONT && !c.OPEN && c.TAIL == 0;
    return c;
}

testing::AssertionResult same(const Conversion& a, const Conversion& b) {
    if (a.RAWIO == b.RAWIO && a.BIOS == b.BIOS && a.IBM == b.IBM && a.CONT == b.CONT && a.CONVERTED == b.CONVERTED &&
        a.OPEN == b.OPEN && a.TAIL == b.TAIL && a.CHANGED == b.CHANGED && a.PLAIN == b.PLAIN)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "RAWIO " << a.RAWIO << "/" << b.RAWIO << ", BIOS " << a.BIOS << "/" << b.BIOS
                                       << ", IBM " << a.IBM << "/" << b.IBM << ", CONT " << int(a.CONT) << "/"
                                       << int(b.CONT) << ", CONVERTED " << a.CONVERTED << "/" << b.CONVERTED << ", OPEN "
                                       << a.OPEN << "/" << b.OPEN << ", TAIL " << int(a.TAIL) << "/" << int(b.TAIL)
                                       << ", CHANGED " << a.CHANGED << "/" << b.CHANGED << ", PLAIN " << a.PLAIN << "/"
                                       << b.PLAIN;
}

constexpr int ROUNDS = 200000;

TEST(Prefilter, TheConversionOfALineIsTheDecisionTablesInEveryState) {
    RandomLines lines;
    for (int round = 0; round < ROUNDS; ++round) {
        const std::string text = lines.line();
        const ReadLine t(text);
        const Conversion before = random_state(lines.rng());
        Conversion with = before, rules = before;
        static LineWithRoom s;
        const bool copied = CONVERTLINE(with, t.view, s);
        ASSERT_EQ(copied, decided_in_full(rules, t.view)) << testing::PrintToString(text) << " in state " << int(before.CONT);
        ASSERT_TRUE(same(with, rules)) << testing::PrintToString(text) << " in state " << int(before.CONT);
    }
}

TEST(Prefilter, ALineCopiedAsReadIsCopiedByTheTableAndChangesNothing) {
    RandomLines lines;
    int passed = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        const std::string text = lines.line();
        const ReadLine t(text);
        if (!copied_as_read(t.view)) continue;
        ++passed;
        Conversion before = random_state(lines.rng());
        before.CONT = NOCONT;
        Conversion after = before;
        ASSERT_TRUE(decided(after, t.view)) << testing::PrintToString(text) << " is dropped";
        ASSERT_TRUE(same(after, before)) << testing::PrintToString(text);
    }
    // The lines hit both answers often: a pre-filter that never says yes
    // would pass the rest of this test and be worth nothing.
    EXPECT_GT(passed, ROUNDS / 5);
    EXPECT_LT(passed, ROUNDS * 4 / 5);
}

// ---- Whole files --------------------------------------------------------

// How the lines of a file end: the installer takes the lines as a text
// file writes them (CR LF, at most 255 bytes) where they lie, and every
// other one by itself.  One line of another kind is longer, or ends in LF,
// CR, LF then CR or LF then LF (an empty line).  Or the input ends in a
// Ctrl-Z, LF and more lines.
enum class Ends { CrLf, LongLine, Lf, Cr, LfCr, LfLf, NoLastEnd, CtrlZAtTheEnd };

// Lines of the random mix, each with its line end, until the file is
// bytes long; one of another kind where ends asks for it.
std::string random_file(RandomLines& lines, size_t bytes, Ends ends) {
    const size_t other_at = lines.rng()() % bytes;
    std::string file;
    bool other_done = false;
    while (file.size() < bytes) {
        std::string line = lines.line();
        std::string end = "\r\n";
        if (!other_done && file.size() >= other_at) {
            other_done = true;
            switch (ends) {
            case Ends::LongLine: line = std::string(TEXT_LINE_MAX + 1 + lines.rng()() % 40, 'o'); break;
            case Ends::Lf: end = "\n"; break;
            case Ends::Cr: end = "\r"; break;
            case Ends::LfCr: end = "\n\r"; break;
            case Ends::LfLf: end = "\n\n"; break;
            default: break;
            }
        }
        file += line + end;
    }
    if (ends == Ends::NoLastEnd) file.resize(file.size() - 2);
    if (ends == Ends::CtrlZAtTheEnd) file += "\x1A\n" + lines.line() + "\r\n";
    return file;
}

// The key that answers the question (a std::string: g++ -O3 sees a
// false overlap in assigning the literal).
const std::string YES = "y";

RunResult install_in(const TempDir& dir) {
    RunOptions o;
    o.cwd = dir.path();
    o.input = YES;
    return run_detached(INSTALL_BIN, o);
}

TEST(Prefilter, WholeFilesConvertedWhereTheyLieAreTheReferenceConversion) {
    RandomLines lines;
    const Ends KINDS[] = {Ends::CrLf, Ends::LongLine,  Ends::Lf,           Ends::Cr,
                          Ends::LfCr, Ends::LfLf,      Ends::NoLastEnd,    Ends::CtrlZAtTheEnd};
    constexpr int NKINDS = sizeof KINDS / sizeof KINDS[0];
    for (int round = 0; round < 3 * NKINDS; ++round) {
        // Two buffers and a part of a third, so that lines run across the
        // buffers' ends at random places.
        const size_t bytes = 2 * TEXT_BUFFER_SIZE + lines.rng()() % TEXT_BUFFER_SIZE;
        const Ends ends = KINDS[round % NKINDS];
        const std::string old_cnf = random_file(lines, bytes, ends);
        TempDir dir;
        write_file(dir / "nethack.cnf", old_cnf);
        const RunResult r = install_in(dir);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const std::string converted = read_file(dir / "nethack.cnf"), expected = reference::converted(old_cnf);
        size_t differ = 0;
        while (differ < converted.size() && differ < expected.size() && converted[differ] == expected[differ]) ++differ;
        ASSERT_EQ(converted, expected) << "round " << round << " (line ends of kind " << int(ends) << "): the files differ from byte "
                                       << differ << " on, " << testing::PrintToString(expected.substr(differ, 80));
    }
}

// A converted configuration, with its backup beside it, whose last byte is
// a lone CR where the last buffer holds an LF after the bytes it was
// given, left from the buffer before.  Its lines end otherwise than as
// they are written, so the run writes it again: a reader that took the
// stale LF for the CR's would find the file as written, and keep it.
TEST(Prefilter, TheLastLineEndIsReadFromTheFileAloneNotFromStaleBytesInTheBuffer) {
    RandomLines lines;
    const std::string lines_before = random_file(lines, 2 * TEXT_BUFFER_SIZE + TEXT_BUFFER_SIZE / 2, Ends::CrLf);
    // A conversion can change what the next one does (a dropped line that
    // ended a continuation): the lines are converted until they convert
    // to themselves.
    const std::string COMMENT = "#a comment\r\n";
    std::string fixed = lines_before + COMMENT;
    for (std::string again; (again = reference::converted(fixed)) != fixed;) fixed = again;
    // The last buffer holds the bytes from 2 * TEXT_BUFFER_SIZE on; past
    // them stand those of the buffer before, one buffer further back.  The
    // comment, longer, moves the end on until an LF stands there.
    const size_t comment_end = fixed.rfind(COMMENT) + COMMENT.size() - 2;
    std::string old_cnf;
    for (std::string longer;; longer += 'x') {
        old_cnf = fixed;
        old_cnf.insert(comment_end, longer);
        old_cnf.pop_back();
        ASSERT_EQ(old_cnf.back(), '\r');
        if (old_cnf[old_cnf.size() - TEXT_BUFFER_SIZE] == '\n') break;
    }
    const std::string expected = reference::converted(old_cnf);
    ASSERT_NE(expected, old_cnf);
    TempDir dir;
    write_file(dir / "nethack.cnf", old_cnf);
    write_file(dir / "net-cnf.bak", "the original");
    const RunResult r = install_in(dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(dir / "nethack.cnf"), expected);
    EXPECT_EQ(read_file(dir / "net-cnf.bak"), "the original");
}

}  // namespace
