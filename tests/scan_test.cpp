// The byte loops of the platform as the build links them (the vector ones
// on x86-64) against the same loops one byte at a time, on every length
// and offset: line ends, blanks and pairs in bytes that end right before
// an unreadable page (or its room before it, where the loop may read it),
// normalising over stale bytes that must stay, and copies in spans.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "scan.h"
#include "scan_bytes.h"

namespace {

// Bytes whose last one lies right before a page that cannot be read, so
// that a search reading past its end faults.
class FencedBytes {
public:
    explicit FencedBytes(size_t size) : page_(size_t(sysconf(_SC_PAGESIZE))) {
        span_ = (size + page_ - 1) / page_ * page_ + page_;
        base_ = static_cast<uint8_t*>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_ + span_ - page_, page_, PROT_NONE);
        end_ = base_ + span_ - page_;
    }
    ~FencedBytes() { munmap(base_, span_); }
    uint8_t* end() const { return end_; }

private:
    size_t page_, span_;
    uint8_t* base_;
    uint8_t* end_;
};

TEST(Scan, LineEndsAtEveryLengthAndPlaceUpToTheEndOfReadableMemory) {
    const uint8_t ENDS[] = {0x0D, 0x0A, 0x1A};
    FencedBytes mem(512);
    std::mt19937 rng(11);
    for (unsigned len = 0; len <= 300; ++len) {
        uint8_t* p = mem.end() - len;
        // No line end at all, then one at every place, with bytes around it
        // that are close to the line ends (0Bh, 1Bh, 0Ch, 2Dh ...).
        for (int at = -1; at < int(len); ++at) {
            for (unsigned i = 0; i < len; ++i) {
                uint8_t b = uint8_t(rng());
                p[i] = scan_bytes::ends_line(b) ? uint8_t(b + 1) : b;
            }
            if (at >= 0) p[at] = ENDS[unsigned(at) % 3];
            ASSERT_EQ(find_line_end(p, p + len), scan_bytes::find_line_end(p, p + len)) << "length " << len << ", end at " << at;
        }
    }
}

TEST(Scan, LineEndMarksOfAWindowAsTheByteLoop) {
    FencedBytes mem(MARK_WINDOW);
    uint8_t* p = mem.end() - MARK_WINDOW;
    std::mt19937 rng(13);
    for (int round = 0; round < 20000; ++round) {
        // Line ends, the bytes next to them, and any byte at all.
        static const uint8_t NEAR[] = {0x0D, 0x0A, 0x1A, 0x0C, 0x0E, 0x0B, 0x1B, 0x2D, 0x2A, 0x3A, 0x8D};
        for (unsigned i = 0; i < MARK_WINDOW; ++i) p[i] = rng() % 3 ? uint8_t(rng()) : NEAR[rng() % sizeof NEAR];
        ASSERT_EQ(line_end_marks(p), scan_bytes::line_end_marks(p))
            << testing::PrintToString(std::string(reinterpret_cast<char*>(p), MARK_WINDOW));
    }
}

// ---- Pairs -------------------------------------------------------------------

// Pairs of letters (sought in either case), of a letter and a blank, of a
// letter and a byte that differs from it only in the case bit (which
// must not match it), and of two bytes that are no letters.
const BytePair PAIRS[] = {{'I', 'B'}, {'r', 'a'}, {'B', 'i'}, {'G', ' '}, {'M', 0x0F}, {'[', '{'}, {0x00, 0xE9}};
constexpr unsigned NPAIRS = sizeof PAIRS / sizeof PAIRS[0];

// Bytes of the pairs in both cases, their neighbours, blanks, the bytes
// that only the case bit tells from them, and any byte at all.
uint8_t pair_byte(std::mt19937& rng) {
    static const char NEAR[] = "IBRAGMibragm  {[;\x7b\x5b\x6b\x4b\x0f\x2f\xe9\xc9";
    switch (rng() % 4) {
    case 0: return uint8_t(NEAR[rng() % (sizeof NEAR - 1)]);
    case 1: return uint8_t(PAIRS[rng() % NPAIRS].first);
    case 2: return uint8_t(PAIRS[rng() % NPAIRS].second);
    default: return uint8_t(rng());
    }
}

TEST(Scan, PairsAndBlanksAtEveryLengthAndStartUpToTheEndOfTheRoom) {
    // The searches may read the room after the bytes, but no further.
    FencedBytes mem(512);
    std::mt19937 rng(5);
    for (unsigned len = 0; len <= 300; ++len) {
        uint8_t* p = mem.end() - COPY_SPAN - len;
        for (int round = 0; round < 200; ++round) {
            for (uint8_t* b = p; b < mem.end(); ++b) *b = pair_byte(rng);
            // Now and then no pair at all before some place, so that
            // every position of a block is where the first one begins.
            unsigned from = len == 0 ? 0 : unsigned(rng() % (len + 1));
            if (round % 4 == 0)
                for (unsigned i = from; i < len; ++i) p[i] = 'x';
            for (unsigned n : {1u, NPAIRS})
                ASSERT_EQ(find_pair(p + from, p + len, PAIRS, n), scan_bytes::find_pair(p + from, p + len, PAIRS, n))
                    << "length " << len << ", from " << from << ", pairs " << n << ": "
                    << testing::PrintToString(std::string(reinterpret_cast<char*>(p), len));
            // Every place in the window from p + from, where the first is
            // find_pair's.
            for (unsigned n : {1u, NPAIRS}) {
                const uint32_t m = scan_bytes::pair_marks(p + from, p + len, PAIRS, n);
                ASSERT_EQ(pair_marks(p + from, p + len, PAIRS, n), m) << "length " << len << ", from " << from << ", pairs " << n;
                const uint8_t* first = scan_bytes::find_pair(p + from, p + len, PAIRS, n);
                ASSERT_EQ(m == 0 ? p + len : p + from + __builtin_ctz(m), first - p - from < ptrdiff_t(PAIR_WINDOW) ? first : p + len)
                    << "length " << len << ", from " << from << ", pairs " << n;
            }
            // And the first blank: the bytes hold blanks, and 00h, which
            // differs from one in the case bit alone.
            ASSERT_EQ(find_byte(p + from, p + len, ' '), scan_bytes::find_byte(p + from, p + len, ' '))
                << "length " << len << ", from " << from;
            // And the first other byte, past a run of blanks now and then.
            if (round % 3 == 1)
                for (unsigned i = from; i < len && i < from + rng() % 40; ++i) p[i] = ' ';
            ASSERT_EQ(skip_byte(p + from, p + len, ' '), scan_bytes::skip_byte(p + from, p + len, ' '))
                << "length " << len << ", from " << from;
        }
    }
}

TEST(Scan, PairsMatchLettersInEitherCaseAndOtherBytesExactly) {
    struct Case {
        const char* bytes;
        int at;  // -1: none
    };
    const BytePair LETTERS[] = {{'R', 'a'}};
    const BytePair BLANK[] = {{'g', ' '}};
    const BytePair BRACKETS[] = {{'[', '{'}};
    const Case CASES[] = {{"xxRA", 2}, {"xxra", 2}, {"xxrA", 2}, {"xRxa", -1}, {"xr", -1}};
    for (const Case& c : CASES) {
        const std::string room = std::string(c.bytes) + std::string(COPY_SPAN, 'x');
        const uint8_t* p = reinterpret_cast<const uint8_t*>(room.data());
        const uint8_t* end = p + strlen(c.bytes);
        EXPECT_EQ(find_pair(p, end, LETTERS, 1), c.at < 0 ? end : p + c.at) << c.bytes;
    }
    // Only the blank itself, not 00h, which differs from it in the case
    // bit alone; and brackets are no letters: "{" is no "[" in another case.
    const std::string room = std::string("G\0G G", 5) + "[[{{" + std::string(COPY_SPAN, 'x');
    const uint8_t* p = reinterpret_cast<const uint8_t*>(room.data());
    EXPECT_EQ(find_pair(p, p + 5, BLANK, 1), p + 2);
    EXPECT_EQ(find_pair(p + 5, p + 9, BRACKETS, 1), p + 6);
    EXPECT_EQ(find_pair(p + 6, p + 7, BRACKETS, 1), p + 7) << "a pair needs both of its bytes inside";
}

// ---- Normalising ---------------------------------------------------------------

// Lines of letters, blanks and other bytes in every mix, over storage of
// stale bytes: the linked normalise gives what the byte loop gives, and
// changes nothing beyond the line.
TEST(Scan, NormalisingAsTheByteLoopAtEveryLengthOverStaleBytes) {
    std::mt19937 rng(9);
    for (unsigned len = 0; len <= TEXT_LINE_MAX; ++len) {
        for (int round = 0; round < 100; ++round) {
            Line vector_line, byte_line;
            const unsigned blanks_in_16 = rng() % 17;
            for (uint8_t& b : vector_line.ch) b = rng() % 16 < blanks_in_16 ? ' ' : uint8_t(rng() % 3 ? 'a' + rng() % 26 : rng());
            vector_line.len = uint8_t(len);
            byte_line = vector_line;
            const Line before = vector_line;
            normalise(vector_line);
            scan_bytes::normalise(byte_line, 0, 0);
            ASSERT_EQ(std::string(reinterpret_cast<char*>(vector_line.ch), vector_line.len),
                      std::string(reinterpret_cast<char*>(byte_line.ch), byte_line.len))
                << "length " << len << ": " << testing::PrintToString(std::string(reinterpret_cast<const char*>(before.ch), len));
            ASSERT_EQ(std::string(reinterpret_cast<char*>(vector_line.ch + len), TEXT_LINE_MAX - len),
                      std::string(reinterpret_cast<const char*>(before.ch + len), TEXT_LINE_MAX - len))
                << "the bytes beyond a line of " << len;
        }
    }
}

TEST(Scan, CopiesInSpansCarryExactlyTheBytes) {
    uint8_t from[TEXT_LINE_MAX + COPY_SPAN], to[TEXT_LINE_MAX + COPY_SPAN];
    for (unsigned len = 0; len <= TEXT_LINE_MAX; ++len) {
        for (unsigned i = 0; i < sizeof from; ++i) from[i] = uint8_t(i * 7 + len);
        for (uint8_t& b : to) b = 0xEE;
        copy_spans(to, from, len);
        ASSERT_EQ(std::string(reinterpret_cast<char*>(to), len), std::string(reinterpret_cast<char*>(from), len))
            << "length " << len;
    }
}

}  // namespace
