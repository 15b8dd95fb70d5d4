// What the terminals in use send for keys, and the PC BIOS key words the
// programs must see for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard.h"

namespace {

struct KeyCase {
    const char* what;
    std::string bytes;
    std::vector<uint16_t> keys;   // BIOS words: scan << 8 | character
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

std::vector<uint16_t> decode(const std::string& bytes, bool then_timeout = true) {
    KeyDecoder d;
    for (unsigned char b : bytes) d.feed(b);
    if (then_timeout && d.waiting()) d.timeout();
    std::vector<uint16_t> out;
    for (uint16_t k; d.pop(k);) out.push_back(k);
    return out;
}

const std::vector<KeyCase> CASES = {
    {"letters and digits", "yN7", {'y', 'N', '7'}},
    {"Enter gives CR", "\r", {0x0D}},
    {"Backspace (DEL)", "\x7f", {0x0E08}},
    {"Ctrl+Space", std::string(1, '\0'), {0x0300}},
    {"a control byte is a key like any other", "\x03", {0x03}},
    {"lone Esc after the wait", "\x1b", {0x011B}},
    {"F1 xterm", "\x1bOP", {0x3B00}},
    {"F4 xterm", "\x1bOS", {0x3E00}},
    {"F1 rxvt", "\x1b[11~", {0x3B00}},
    {"F1 Linux console", "\x1b[[A", {0x3B00}},
    {"F5 Linux console", "\x1b[[E", {0x3F00}},
    {"F5", "\x1b[15~", {0x3F00}},
    {"F6", "\x1b[17~", {0x4000}},
    {"F10", "\x1b[21~", {0x4400}},
    {"F11", "\x1b[23~", {0x8500}},
    {"F12", "\x1b[24~", {0x8600}},
    {"Shift+F1 xterm", "\x1b[1;2P", {0x5400}},
    {"Ctrl+F1 xterm", "\x1b[1;5P", {0x5E00}},
    {"Alt+F1 xterm", "\x1b[1;3P", {0x6800}},
    {"Shift+F6 xterm is Y's code", "\x1b[17;2~", {0x5900}},
    {"Shift+F6 Linux console", "\x1b[29~", {0x5900}},
    {"Shift+F3 Linux console", "\x1b[25~", {0x5600}},
    {"Shift+F10 Linux console", "\x1b[34~", {0x5D00}},
    {"Ctrl+F10 xterm", "\x1b[21;5~", {0x6700}},
    {"Alt+F10 xterm", "\x1b[21;3~", {0x7100}},
    {"Shift+F11", "\x1b[23;2~", {0x8700}},
    {"Alt+F12", "\x1b[24;3~", {0x8C00}},
    {"Ctrl+Alt+F1: Alt wins", "\x1b[1;7P", {0x6800}},
    {"Ctrl+Shift+F6: Ctrl wins", "\x1b[17;6~", {0x6300}},
    {"Ctrl+F1 rxvt", "\x1b[11^", {0x5E00}},
    {"Shift+F6 rxvt", "\x1b[17$", {0x5900}},
    {"Alt+F1 rxvt", "\x1b\x1b[11~", {0x6800}},
    {"Up Down Right Left", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
    {"arrows in cursor-key mode", "\x1bOA\x1bOD", {0x4800, 0x4B00}},
    {"Home End xterm", "\x1b[H\x1b[F", {0x4700, 0x4F00}},
    {"Home End SS3", "\x1bOH\x1bOF", {0x4700, 0x4F00}},
    {"Home End tmux", "\x1b[1~\x1b[4~", {0x4700, 0x4F00}},
    {"Home End rxvt", "\x1b[7~\x1b[8~", {0x4700, 0x4F00}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
    {"Ctrl+Up xterm", "\x1b[1;5A", {0x8D00}},
    {"Ctrl+Left Ctrl+Right", "\x1b[1;5D\x1b[1;5C", {0x7300, 0x7400}},
    {"Ctrl+Home Ctrl+End", "\x1b[1;5H\x1b[1;5F", {0x7700, 0x7500}},
    {"Ctrl+PgUp Ctrl+PgDn", "\x1b[5;5~\x1b[6;5~", {0x8400, 0x7600}},
    {"Ctrl+Ins Ctrl+Del", "\x1b[2;5~\x1b[3;5~", {0x9200, 0x9300}},
    {"Alt+Up Alt+Del", "\x1b[1;3A\x1b[3;3~", {0x9800, 0xA300}},
    {"Shift+Up is Up", "\x1b[1;2A", {0x4800}},
    {"Shift+Up rxvt", "\x1b[a", {0x4800}},
    {"Ctrl+Up rxvt", "\x1bOa", {0x8D00}},
    {"Shift+Tab", "\x1b[Z", {0x0F00}},
    {"Alt+letters", "\x1bq\x1b" "a\x1bz\x1bY\x1bN", {0x1000, 0x1E00, 0x2C00, 0x1500, 0x3100}},
    {"Alt+digits", "\x1b" "1\x1b" "0\x1b-\x1b=", {0x7800, 0x8100, 0x8200, 0x8300}},
    {"Alt+other is swallowed", "\x1b;x", {'x'}},
    {"UTF-8 with a code page 437 code", "\xc3\xa9\xce\xb1\xe2\x96\x91", {0x82, 0xE0, 0xB0}},
    {"UTF-8 glyph of a control code", "\xe2\x98\xba", {0x01}},
    {"UTF-8 without a code", "\xe2\x82\xac" "y", {KEY_UNKNOWN, 'y'}},
    {"invalid UTF-8", "\xff\x80y", {KEY_UNKNOWN, KEY_UNKNOWN, 'y'}},
    {"cut UTF-8", "\xc3y", {KEY_UNKNOWN, 'y'}},
    {"unknown CSI swallowed", "\x1b[99~y", {'y'}},
    {"mouse-like CSI swallowed", "\x1b[<0;10;5My", {'y'}},
    {"focus event swallowed", "\x1b[Iy", {'y'}},
    {"intermediate bytes swallowed", "\x1b[1 qy", {'y'}},
    {"unfinished CSI swallowed after the wait", "\x1b[1;", {}},
    {"a new sequence cuts the old one", "\x1b[1\x1b[A", {0x4800}},
    {"Esc then Enter typed quickly", "\x1b\r", {0x011B, 0x0D}},
    {"Esc Esc after the wait", "\x1b\x1b", {0x011B, 0x011B}},
};

class KeyDecoding : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoding, GivesBiosWords) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoding, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             std::string n;
                             for (char ch : std::string(info.param.what))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n + "_" + std::to_string(info.index);
                         });

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
    KeyDecoder d;
    d.feed(0x1b);
    EXPECT_TRUE(d.waiting());
    d.feed('[');
    d.feed('1');
    uint16_t k;
    EXPECT_FALSE(d.pop(k)) << "nothing is given before the sequence is complete";
    d.feed('5');
    d.feed('~');
    EXPECT_FALSE(d.waiting());
    ASSERT_TRUE(d.pop(k));
    EXPECT_EQ(k, 0x3F00);
}

TEST(KeyDecoder, ClearDropsKeysAndHalfSequences) {
    KeyDecoder d;
    for (unsigned char b : std::string("ab\x1b[1")) d.feed(b);
    d.clear();
    EXPECT_FALSE(d.waiting());
    for (unsigned char b : std::string("A")) d.feed(b);
    uint16_t k;
    ASSERT_TRUE(d.pop(k));
    EXPECT_EQ(k, 'A') << "the A after the clear is a letter, not the end of the old sequence";
    EXPECT_FALSE(d.pop(k));
}

}  // namespace
