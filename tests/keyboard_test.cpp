// What the terminals in use send for keys, and the PC BIOS key words the
// programs must see for them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keyboard.h"
#include "support/case_name.h"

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
                             return case_name(info.param.what) + "_" + std::to_string(info.index);
                         });

// ---- Every key, every modifier, every terminal family ---------------------

// The PC's own scan codes (int 16h), by key and by the one modifier that
// counts: the BIOS takes Alt before Ctrl, and Ctrl before Shift.
enum Pc { PC_NORMAL, PC_SHIFT, PC_CTRL, PC_ALT };

struct PcKey {
    const char* name;
    uint8_t scan[4];  // normal, Shift, Ctrl, Alt
};

// The keys after F10, as the BIOS tables list them.
const PcKey PC_OTHER_KEYS[] = {
    {"F11", {0x85, 0x87, 0x89, 0x8B}},  {"F12", {0x86, 0x88, 0x8A, 0x8C}},  {"Home", {0x47, 0x47, 0x77, 0x97}},
    {"End", {0x4F, 0x4F, 0x75, 0x9F}},  {"Up", {0x48, 0x48, 0x8D, 0x98}},   {"Down", {0x50, 0x50, 0x91, 0xA0}},
    {"Left", {0x4B, 0x4B, 0x73, 0x9B}}, {"Right", {0x4D, 0x4D, 0x74, 0x9D}}, {"PgUp", {0x49, 0x49, 0x84, 0x99}},
    {"PgDn", {0x51, 0x51, 0x76, 0xA1}}, {"Ins", {0x52, 0x52, 0x92, 0xA2}},  {"Del", {0x53, 0x53, 0x93, 0xA3}},
};

// F1-F10 run in steps of one in each column, from 3Bh, 54h, 5Eh and 68h.
std::vector<PcKey> pc_keys() {
    static const char* const F[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    std::vector<PcKey> keys;
    for (uint8_t i = 0; i < 10; ++i)
        keys.push_back({F[i], {uint8_t(0x3B + i), uint8_t(0x54 + i), uint8_t(0x5E + i), uint8_t(0x68 + i)}});
    keys.insert(keys.end(), std::begin(PC_OTHER_KEYS), std::end(PC_OTHER_KEYS));
    return keys;
}

struct Mods {
    bool shift, ctrl, alt;
};

uint16_t pc_word(const PcKey& k, Mods m) {
    Pc which = m.alt ? PC_ALT : m.ctrl ? PC_CTRL : m.shift ? PC_SHIFT : PC_NORMAL;
    return uint16_t(k.scan[which] << 8);
}

std::string mods_name(Mods m) {
    return std::string(m.shift ? "Shift+" : "") + (m.ctrl ? "Ctrl+" : "") + (m.alt ? "Alt+" : "");
}

const std::string ESC = "\x1b", CSI = "\x1b[", SS3 = "\x1bO";

// What each family sends for a key with modifiers; nothing where the
// family has no form of its own for it (the Linux console sends Ctrl+F1
// as F1, and switches the console on Alt+F1), or where its form is that
// of another key (rxvt and the Linux console send Shift+F1 and Shift+F2
// as F11 and F12).
typedef std::function<std::optional<std::string>(const std::string& key, Mods m)> Family;

// The final letter of the cursor keys and of F1-F4 in the xterm forms.
std::optional<char> xterm_letter(const std::string& key) {
    static const std::pair<const char*, char> L[] = {{"Up", 'A'},   {"Down", 'B'}, {"Right", 'C'}, {"Left", 'D'},
                                                     {"Home", 'H'}, {"End", 'F'},  {"F1", 'P'},    {"F2", 'Q'},
                                                     {"F3", 'R'},   {"F4", 'S'}};
    for (const auto& [name, letter] : L)
        if (key == name) return letter;
    return std::nullopt;
}

// The number of the "CSI n ~" forms of xterm.
std::optional<int> xterm_number(const std::string& key) {
    static const std::pair<const char*, int> N[] = {{"F5", 15},  {"F6", 17},  {"F7", 18},  {"F8", 19},
                                                    {"F9", 20},  {"F10", 21}, {"F11", 23}, {"F12", 24},
                                                    {"Ins", 2},  {"Del", 3},  {"PgUp", 5}, {"PgDn", 6}};
    for (const auto& [name, n] : N)
        if (key == name) return n;
    return std::nullopt;
}

// xterm and VTE: the modifier as the parameter 1 + Shift 1 + Alt 2 + Ctrl 4.
std::optional<std::string> xterm(const std::string& key, Mods m) {
    int param = 1 + (m.shift ? 1 : 0) + (m.alt ? 2 : 0) + (m.ctrl ? 4 : 0);
    // Built in steps: GCC 12 warns falsely (-Wrestrict) on a sum with a
    // one-character string in front.
    std::string mod;
    if (param > 1) {
        mod = ";";
        mod += std::to_string(param);
    }
    if (auto letter = xterm_letter(key)) {
        bool f1_to_f4 = key.size() == 2 && key[0] == 'F';
        if (param == 1) return (f1_to_f4 ? SS3 : CSI) + std::string(1, *letter);
        return CSI + "1" + mod + *letter;
    }
    if (auto n = xterm_number(key)) return CSI + std::to_string(*n) + mod + "~";
    return std::nullopt;
}

// xterm and VTE in cursor-key mode, and rxvt there: SS3 for the cursor
// keys and F1-F4; Alt as an Esc in front (rxvt).
std::optional<std::string> ss3(const std::string& key, Mods m) {
    if (m.shift || m.ctrl) return std::nullopt;
    auto letter = xterm_letter(key);
    if (!letter) return std::nullopt;
    return (m.alt ? ESC : "") + SS3 + *letter;
}

// rxvt-unicode: its own numbers for F1-F4, Home and End; Shift, Ctrl and
// both in the last byte ($ ^ @); Shift+F3-F10 as F13-F20; the arrows in
// lower case (CSI for Shift, SS3 for Ctrl); Alt as an Esc in front.
std::optional<std::string> rxvt(const std::string& key, Mods m) {
    static const std::pair<const char*, int> N[] = {
        {"F1", 11}, {"F2", 12}, {"F3", 13}, {"F4", 14},  {"F5", 15},   {"F6", 17},  {"F7", 18},  {"F8", 19},
        {"F9", 20}, {"F10", 21}, {"F11", 23}, {"F12", 24}, {"Home", 7}, {"End", 8},  {"Ins", 2},  {"Del", 3},
        {"PgUp", 5}, {"PgDn", 6}};
    static const std::pair<const char*, int> SHIFTED_F[] = {{"F3", 25}, {"F4", 26}, {"F5", 28}, {"F6", 29},
                                                            {"F7", 31}, {"F8", 32}, {"F9", 33}, {"F10", 34}};
    static const std::pair<const char*, char> ARROW[] = {{"Up", 'a'}, {"Down", 'b'}, {"Right", 'c'}, {"Left", 'd'}};
    const std::string alt = m.alt ? ESC : "";
    for (const auto& [name, letter] : ARROW) {
        if (key != name) continue;
        if (m.shift && m.ctrl) return std::nullopt;
        if (m.shift) return alt + CSI + letter;
        if (m.ctrl) return alt + SS3 + letter;
        return alt + CSI + char(std::toupper(letter));
    }
    const bool f_key = key[0] == 'F';
    int n = 0;
    for (const auto& [name, number] : N)
        if (key == name) n = number;
    if (n == 0) return std::nullopt;
    char last = m.ctrl && m.shift ? '@' : m.ctrl ? '^' : m.shift ? '$' : '~';
    if (f_key && m.shift) {
        // F13-F20 carry the Shift in their number; F11 and F12 in $ or @.
        if (key == "F1" || key == "F2") return std::nullopt;
        for (const auto& [name, number] : SHIFTED_F)
            if (key == name) {
                n = number;
                last = m.ctrl ? '^' : '~';
            }
    }
    return alt + CSI + std::to_string(n) + last;
}

// The Linux console: F1-F5 as CSI [ A-E, Home and End as CSI 1~ and 4~,
// Shift+F3-F10 as F13-F20; no other modifier has a form of its own.
std::optional<std::string> linux_console(const std::string& key, Mods m) {
    static const std::pair<const char*, char> FN[] = {{"F1", 'A'}, {"F2", 'B'}, {"F3", 'C'}, {"F4", 'D'}, {"F5", 'E'}};
    static const std::pair<const char*, int> SHIFTED_F[] = {{"F3", 25}, {"F4", 26}, {"F5", 28}, {"F6", 29},
                                                            {"F7", 31}, {"F8", 32}, {"F9", 33}, {"F10", 34}};
    if (m.ctrl || m.alt) return std::nullopt;
    if (m.shift) {
        for (const auto& [name, n] : SHIFTED_F)
            if (key == name) return CSI + std::to_string(n) + "~";
        return std::nullopt;
    }
    for (const auto& [name, letter] : FN)
        if (key == name) return CSI + "[" + letter;
    if (key == "Home") return CSI + "1~";
    if (key == "End") return CSI + "4~";
    return xterm(key, m);
}

struct FamilyCase {
    const char* name;
    Family sends;
};

void PrintTo(const FamilyCase& f, std::ostream* os) { *os << f.name; }

class KeyMatrix : public testing::TestWithParam<FamilyCase> {};

TEST_P(KeyMatrix, EveryKeyWithEveryModifierGivesThePcWord) {
    for (const PcKey& k : pc_keys())
        for (int bits = 0; bits < 8; ++bits) {
            Mods m{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
            std::optional<std::string> bytes = GetParam().sends(k.name, m);
            if (!bytes) continue;
            EXPECT_EQ(decode(*bytes), std::vector<uint16_t>{pc_word(k, m)})
                << mods_name(m) << k.name << " sent as " << testing::PrintToString(*bytes);
        }
}

INSTANTIATE_TEST_SUITE_P(Families, KeyMatrix,
                         testing::Values(FamilyCase{"xterm", xterm}, FamilyCase{"SS3", ss3}, FamilyCase{"rxvt", rxvt},
                                         FamilyCase{"Linux_console", linux_console}),
                         [](const testing::TestParamInfo<FamilyCase>& info) { return info.param.name; });

// Alt with a letter or digit key, sent as an Esc in front of it: the scan
// code of the key, read off the PC keyboard's rows.  Alt+Shift+O is not
// among them: ESC O begins the SS3 sequences.
TEST(KeyMatrix, AltWithEveryLetterAndDigit) {
    struct Row {
        const char* keys;
        uint8_t first_scan;
    };
    const Row ROWS[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}, {"1234567890", 0x78},
                        {"-=", 0x82}};
    for (const Row& row : ROWS)
        for (uint8_t i = 0; row.keys[i] != 0; ++i) {
            char c = row.keys[i];
            const uint16_t word = uint16_t((row.first_scan + i) << 8);
            EXPECT_EQ(decode(ESC + c), std::vector<uint16_t>{word}) << "Alt+" << c;
            if (std::isalpha(static_cast<unsigned char>(c)) && c != 'o') {
                EXPECT_EQ(decode(ESC + char(std::toupper(c))), std::vector<uint16_t>{word}) << "Alt+Shift+" << c;
            }
        }
}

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
