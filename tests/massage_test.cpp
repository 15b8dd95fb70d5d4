// MASSAGE and IOEXIST: the normalised line and the file probe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "install.h"
#include "support/files.h"

namespace {

Line make_line(const std::string& s) {
    Line l{};
    l.len = uint8_t(s.size());
    for (size_t i = 0; i < s.size(); ++i) l.ch[i] = uint8_t(s[i]);
    return l;
}

std::string text_of(const Line& l) { return std::string(reinterpret_cast<const char*>(l.ch), l.len); }

struct MassageCase {
    std::string in, out;
};

void PrintTo(const MassageCase& c, std::ostream* os) { *os << '"' << c.in << '"'; }

class Massage : public testing::TestWithParam<MassageCase> {};

TEST_P(Massage, UpperCasesAndDropsBlanks) {
    Line l = make_line(GetParam().in);
    MASSAGE(l);
    EXPECT_EQ(text_of(l), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Massage,
    testing::Values(MassageCase{"options = IBMgraphics, rawio", "OPTIONS=IBMGRAPHICS,RAWIO"},
                    MassageCase{"   # note", "#NOTE"},
                    MassageCase{"", ""},
                    MassageCase{"     ", ""},
                    MassageCase{"OPTIONS=rawio   ", "OPTIONS=RAWIO"},
                    MassageCase{"GRAPHICS=1 \\   ", "GRAPHICS=1\\"},
                    MassageCase{"OPTIONS=\trawio", "OPTIONS=\tRAWIO"},
                    MassageCase{"options=objects:\x0b\x18\xad\xe7", "OPTIONS=OBJECTS:\x0b\x18\xad\xe7"},
                    MassageCase{"\x84\x94\x81 \xe1 z{}", "\x84\x94\x81\xe1Z{}"},
                    MassageCase{std::string(255, ' '), ""},
                    MassageCase{std::string(255, 'a'), std::string(255, 'A')}));

TEST(Massage, ReadsNothingBeyondTheLine) {
    Line l = make_line("a b");
    l.ch[3] = 'x';   // stale bytes after the line's length
    l.ch[4] = ' ';
    MASSAGE(l);
    EXPECT_EQ(text_of(l), "AB");
    EXPECT_EQ(l.ch[3], 'x');
    EXPECT_EQ(l.ch[4], ' ');
}

// ---- Against a plain reference -------------------------------------------

// a to z upper-cased, every blank removed, one byte at a time.
std::string reference_massage(const std::string& t) {
    std::string s;
    for (char c : t) {
        if (c == ' ') continue;
        s += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    return s;
}

// Random lines, each with a share of blanks drawn per line (none, few,
// half, all), so that whole words without a blank, words of blanks and
// mixed words all occur; the other bytes lean to the letters and the
// bytes just outside a to z, and may be any value.
class RandomLines {
public:
    std::string line(size_t len) {
        static const unsigned BLANKS_IN_16[] = {0, 1, 8, 16};
        const unsigned blanks = BLANKS_IN_16[rng_() % 4];
        std::string s(len, ' ');
        for (char& c : s)
            if (rng_() % 16 >= blanks) c = other_byte();
        return s;
    }

private:
    char other_byte() {
        static const char NEAR_LETTERS[] = "`az{@AZ[\x7f\xe1\xfa";
        switch (rng_() % 3) {
        case 0: return char('a' + rng_() % 26);
        case 1: return NEAR_LETTERS[rng_() % (sizeof NEAR_LETTERS - 1)];
        default: return char(rng_() % 256);
        }
    }
    std::mt19937 rng_{1993};
};

// MASSAGE on one line held in a Line whose bytes after the line are a
// fence: the result must equal the reference and the fence stay whole.
testing::AssertionResult massages_as_reference(const std::string& in) {
    enum : uint8_t { FENCE = 'f' };  // a letter: upper-casing it would show
    Line l;
    __builtin_memset(l.ch, FENCE, sizeof l.ch);
    l.len = uint8_t(in.size());
    in.copy(reinterpret_cast<char*>(l.ch), in.size());
    MASSAGE(l);
    const std::string want = reference_massage(in);
    if (text_of(l) != want)
        return testing::AssertionFailure() << testing::PrintToString(in) << " became "
                                           << testing::PrintToString(text_of(l)) << ", not "
                                           << testing::PrintToString(want);
    for (size_t i = in.size(); i < TEXT_LINE_MAX; ++i)
        if (l.ch[i] != FENCE)
            return testing::AssertionFailure() << "byte " << i << " beyond " << testing::PrintToString(in)
                                               << " changed";
    return testing::AssertionSuccess();
}

TEST(MassageReference, EveryLengthFrom0To255) {
    RandomLines lines;
    enum { LINES_PER_LENGTH = 64 };
    for (size_t len = 0; len <= TEXT_LINE_MAX; ++len)
        for (int n = 0; n < LINES_PER_LENGTH; ++n) ASSERT_TRUE(massages_as_reference(lines.line(len)));
}

TEST(MassageReference, EveryByteValueAtEveryOffset) {
    RandomLines lines;
    std::mt19937 rng(3);
    for (size_t at = 0; at < TEXT_LINE_MAX; ++at)
        for (unsigned value = 0; value < 256; ++value) {
            std::string s = lines.line(at + 1 + rng() % (TEXT_LINE_MAX - at));
            s[at] = char(value);
            ASSERT_TRUE(massages_as_reference(s));
        }
}

class Ioexist : public testing::Test {
protected:

    static int open_fds() {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++n;
        return n;
    }

    ScratchCwd dir_;
};

TEST_F(Ioexist, TellsWhatCanBeOpenedForReading) {
    write_file("data.cnf", "OPTIONS=time\r\n");
    write_file("empty.cnf", "");
    mkdir("folder", 0755);
    EXPECT_TRUE(IOEXIST("data.cnf"));
    EXPECT_TRUE(IOEXIST("empty.cnf"));
    EXPECT_FALSE(IOEXIST("missing.cnf"));
    EXPECT_FALSE(IOEXIST("folder"));
    EXPECT_FALSE(IOEXIST("no-such-dir/data.cnf"));
}

TEST_F(Ioexist, FindsANameInAnotherCase) {
    write_file("NETHACK.CNF", "x");
    EXPECT_TRUE(IOEXIST("nethack.cnf"));
}

TEST_F(Ioexist, LeavesTheFileAsItWasAndClosed) {
    write_file("data.cnf", "abc\r\n");
    struct stat before;
    stat("data.cnf", &before);
    int fds = open_fds();
    EXPECT_TRUE(IOEXIST("data.cnf"));
    EXPECT_TRUE(IOEXIST("data.cnf")) << "a second call gives the same answer";
    EXPECT_EQ(open_fds(), fds) << "the probe closes what it opened";
    struct stat after;
    stat("data.cnf", &after);
    EXPECT_EQ(read_file("data.cnf"), "abc\r\n");
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

}  // namespace
