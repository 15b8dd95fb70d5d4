// The POSIX keyboard: the key sequences of the terminals in use decoded to
// PC BIOS key words (KeyDecoder, keyboard.h), and at the end of this file
// the reading of keys that screen.h asks of a platform (keyboard_read and
// the Ctrl-Break flag).  The terminal's modes, its signals and the waiting
// for bytes are tty.cpp's; the screen is screen.cpp's.
//
// Decoded, and the BIOS key word each gives:
//
// What arrives                         Key                  BIOS scan code
// ------------------------------------ -------------------- ----------------
// printable ASCII, control bytes       the character        (character only)
// 7Fh (what Backspace sends)           Backspace            0E08h
// 00h (Ctrl+Space, Ctrl+@)             Ctrl+2               0300h
// UTF-8 character                      its code page 437 code, or 0000h
// bytes that are no UTF-8 character    no character         0000h
// ESC, then nothing for ESC_WAIT_MS    Esc                  011Bh
// ESC, then a control byte             Esc, then that key   011Bh, ...
// ESC ESC ..., then nothing            an Esc for each ESC  011Bh each
// ESC letter / digit / - / =           Alt+key (prefix)     the key's scan
//                                        Q-P 10h-19h, A-L 1Eh-26h, Z-M 2Ch-32h,
//                                        1-9,0 78h-81h, - 82h, = 83h
// ESC ESC <sequence>                   Alt+key (rxvt)       Alt form
// SS3 P Q R S      (ESC O P ...)       F1-F4 (xterm, VTE)   3Bh-3Eh
// CSI 1;m P/Q/R/S                      modified F1-F4       see below
// CSI 11~ 12~ 13~ 14~ 15~              F1-F5 (rxvt)         3Bh-3Fh
// ESC [ [ A ... E                      F1-F5 (Linux console) 3Bh-3Fh
// CSI 17~ 18~ 19~ 20~ 21~              F6-F10               40h-44h
// CSI 23~ 24~                          F11, F12             85h, 86h
// CSI 25~ 26~ 28~ 29~ 31~-34~          Shift+F3-F10         56h-5Dh
//                                        (Linux console, rxvt; 29~ is
//                                        Shift+F6, 59h, the code of "Y")
// CSI A B C D, SS3 A B C D             Up Down Right Left   48h 50h 4Dh 4Bh
// CSI H, CSI F, SS3 H, SS3 F           Home, End            47h, 4Fh
// CSI 1~ 7~ / 4~ 8~                    Home / End           47h / 4Fh
// CSI 2~ 3~ 5~ 6~                      Ins Del PgUp PgDn    52h 53h 49h 51h
// CSI Z                                Shift+Tab            0F00h
// CSI a b c d (rxvt)                   Shift+arrows         as the arrows
// SS3 a b c d (rxvt)                   Ctrl+arrows          8Dh 91h 74h 73h
//
// Modifiers.  xterm and VTE add ";m" as the last parameter (m-1: bit 0
// Shift, bit 1 Alt, bit 2 Ctrl); rxvt ends the sequence with $ (Shift),
// ^ (Ctrl) or @ (Ctrl+Shift) in place of ~; an ESC in front adds Alt.  As
// in the BIOS, Alt wins over Ctrl and Ctrl over Shift:
//
//   Key      Plain Shift Ctrl Alt      Key      Plain Shift Ctrl Alt
//   F1-F10   3B+n  54+n  5E+n 68+n     Home     47    47    77   97
//   F11      85    87    89   8B       Up       48    48    8D   98
//   F12      86    88    8A   8C       PgUp     49    49    84   99
//   Left     4B    4B    73   9B       Right    4D    4D    74   9D
//   End      4F    4F    75   9F       Down     50    50    91   A0
//   PgDn     51    51    76   A1       Ins      52    52    92   A2
//   Del      53    53    93   A3
//
// Any other sequence (a mouse report, a focus event, an unknown key, one
// cut short by the wait) is swallowed whole and gives no key.
//
// Reading.  Before each wait the screen shows what it holds back
// (screen_flush), so that nothing is shown later than the program waits.
// From a terminal the bytes go through the decoder, and while they may be
// the start of a longer sequence the rest must come within ESC_WAIT_MS.
// A pipe or a file gives one byte a key, read one at a time, so that no
// byte after the key is taken from it.  The end of the input is a break:
// no more keys will come.  A break, a resize or a resume ends a wait; after
// a resize or a resume the screen is drawn again and the wait goes on.
#include "keyboard.h"

#include "console_posix.h"
#include "cp437.h"
#include "screen.h"
#include "tty.h"

namespace {

enum : uint8_t {
    ESC = 0x1B,
    DEL = 0x7F,
    CH_BACKSPACE = 0x08,
    SCAN_BACKSPACE = 0x0E,
    SCAN_CTRL_2 = 0x03,
    SCAN_ESC = 0x01,
    SCAN_SHIFT_TAB = 0x0F,
};

enum Mod : uint8_t { MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4 };

// A key without a character, with its four scan codes.
struct ScanCodes {
    uint8_t plain, shift, ctrl, alt;
};

enum Key : uint8_t {
    K_F1, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_F9, K_F10, K_F11, K_F12,
    K_HOME, K_UP, K_PGUP, K_LEFT, K_RIGHT, K_END, K_DOWN, K_PGDN, K_INS, K_DEL,
    K_NONE,
};

const ScanCodes SCAN[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97}, {0x48, 0x48, 0x8D, 0x98}, {0x49, 0x49, 0x84, 0x99},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x50, 0x50, 0x91, 0xA0}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3},
};
static_assert(sizeof SCAN / sizeof SCAN[0] == K_NONE, "a row for every key");

uint16_t scan_word(Key key, uint8_t mods) {
    const ScanCodes& s = SCAN[key];
    uint8_t code = (mods & MOD_ALT) ? s.alt : (mods & MOD_CTRL) ? s.ctrl : (mods & MOD_SHIFT) ? s.shift : s.plain;
    return uint16_t(code << 8);
}

// CSI n ~: the key of n, and the Shift that the Linux console and rxvt
// put into n for Shift+F3 to Shift+F10.
struct TildeKey {
    uint8_t n;
    Key key;
    uint8_t mods;
};
const TildeKey TILDE[] = {
    {1, K_HOME, 0},  {2, K_INS, 0},   {3, K_DEL, 0},   {4, K_END, 0},   {5, K_PGUP, 0},
    {6, K_PGDN, 0},  {7, K_HOME, 0},  {8, K_END, 0},   {11, K_F1, 0},   {12, K_F2, 0},
    {13, K_F3, 0},   {14, K_F4, 0},   {15, K_F5, 0},   {17, K_F6, 0},   {18, K_F7, 0},
    {19, K_F8, 0},   {20, K_F9, 0},   {21, K_F10, 0},  {23, K_F11, 0},  {24, K_F12, 0},
    {25, K_F3, MOD_SHIFT}, {26, K_F4, MOD_SHIFT}, {28, K_F5, MOD_SHIFT}, {29, K_F6, MOD_SHIFT},
    {31, K_F7, MOD_SHIFT}, {32, K_F8, MOD_SHIFT}, {33, K_F9, MOD_SHIFT}, {34, K_F10, MOD_SHIFT},
};

// Final bytes of CSI and SS3 sequences that name a key by themselves.
Key letter_key(uint8_t final_byte) {
    switch (final_byte) {
    case 'A': return K_UP;
    case 'B': return K_DOWN;
    case 'C': return K_RIGHT;
    case 'D': return K_LEFT;
    case 'H': return K_HOME;
    case 'F': return K_END;
    case 'P': return K_F1;
    case 'Q': return K_F2;
    case 'R': return K_F3;
    case 'S': return K_F4;
    default: return K_NONE;
    }
}

// Alt+key: the scan code of the key that types this character.
uint8_t alt_scan(uint8_t ch) {
    static const uint8_t LETTERS[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
    };
    if (ch >= 'a' && ch <= 'z') return LETTERS[ch - 'a'];
    if (ch >= 'A' && ch <= 'Z') return LETTERS[ch - 'A'];
    if (ch >= '1' && ch <= '9') return uint8_t(0x78 + (ch - '1'));
    if (ch == '0') return 0x81;
    if (ch == '-') return 0x82;
    if (ch == '=') return 0x83;
    return 0;
}

}  // namespace

// ---- Queue ------------------------------------------------------------

void KeyDecoder::push(uint16_t key) {
    if (count_ == QUEUE) return;  // typed far ahead: the BIOS buffer drops keys too
    queue_[(head_ + count_) % QUEUE] = key;
    ++count_;
}

bool KeyDecoder::pop(uint16_t& key) {
    if (count_ == 0) return false;
    key = queue_[head_];
    head_ = uint8_t((head_ + 1) % QUEUE);
    --count_;
    return true;
}

void KeyDecoder::clear() {
    head_ = count_ = 0;
    state_ = State::Ground;
    alt_ = false;
}

// ---- Bytes ------------------------------------------------------------

void KeyDecoder::ground(uint8_t byte) {
    alt_ = false;
    if (byte == ESC) {
        state_ = State::Esc;
    } else if (byte == 0x00) {
        push(uint16_t(SCAN_CTRL_2 << 8));
    } else if (byte == DEL) {
        push(uint16_t(SCAN_BACKSPACE << 8 | CH_BACKSPACE));
    } else if (byte < 0x80) {
        push(byte);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        state_ = State::Utf8;
        utf8_left_ = uint8_t(byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1);
        code_point_ = byte & (0x3F >> utf8_left_);
    } else {
        push(KEY_UNKNOWN);  // not UTF-8
    }
}

void KeyDecoder::alt_char(uint8_t byte) {
    uint8_t scan = alt_scan(byte);
    if (scan != 0) push(uint16_t(scan << 8));
}

void KeyDecoder::feed(uint8_t byte) {
    switch (state_) {
    case State::Ground:
        ground(byte);
        return;

    case State::Utf8:
        if ((byte & 0xC0) != 0x80) {
            push(KEY_UNKNOWN);
            state_ = State::Ground;
            ground(byte);
            return;
        }
        code_point_ = code_point_ << 6 | (byte & 0x3F);
        if (--utf8_left_ == 0) {
            int code = cp437_from_unicode(code_point_);
            push(code > 0 ? uint16_t(code) : KEY_UNKNOWN);
            state_ = State::Ground;
        }
        return;

    case State::Esc:
        if (byte == '[' || byte == 'O') {
            state_ = byte == '[' ? State::Csi : State::Ss3;
            nparams_ = 0;
            params_[0] = params_[1] = 0;
            private_ = false;
        } else if (byte == ESC) {
            if (alt_) push(uint16_t(SCAN_ESC << 8 | ESC));  // a third Esc: the first was a key
            alt_ = true;
        } else if (byte >= 0x20 && byte < DEL) {
            alt_char(byte);
            state_ = State::Ground;
        } else {
            // Esc, then a control key typed quickly after it.
            push(uint16_t(SCAN_ESC << 8 | ESC));
            state_ = State::Ground;
            ground(byte);
        }
        return;

    case State::LinuxFn:
        if (byte >= 'A' && byte <= 'E') push(scan_word(Key(K_F1 + (byte - 'A')), alt_ ? MOD_ALT : 0));
        state_ = State::Ground;
        return;

    case State::Csi:
    case State::Ss3:
        if (byte >= '0' && byte <= '9') {
            if (nparams_ == 0) nparams_ = 1;
            uint16_t& p = params_[nparams_ - 1];
            if (p < 1000) p = uint16_t(p * 10 + (byte - '0'));
        } else if (byte == ';') {
            if (nparams_ == 0) nparams_ = 1;
            if (nparams_ < MAX_PARAMS) ++nparams_;
            else private_ = true;  // more parameters than any key has
        } else if (byte >= 0x3C && byte <= 0x3F) {
            private_ = true;  // '<' '=' '>' '?': reports, not keys
        } else if (byte == ESC) {
            state_ = State::Esc;  // cut short by a new sequence
            alt_ = false;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            if (state_ == State::Csi && byte == '[' && nparams_ == 0) {
                state_ = State::LinuxFn;
                return;
            }
            sequence_end(byte);
        } else if (byte == '$' && state_ == State::Csi && !private_) {
            sequence_end(byte);  // rxvt: Shift
        } else if (byte >= 0x20 && byte <= 0x2F) {
            private_ = true;  // an intermediate byte: no key has one
        } else {
            state_ = State::Ground;  // a control byte breaks the sequence off
            ground(byte);
        }
        return;
    }
}

void KeyDecoder::sequence_end(uint8_t final_byte) {
    bool ss3 = state_ == State::Ss3;
    state_ = State::Ground;
    if (private_) return;

    uint8_t mods = alt_ ? MOD_ALT : 0;
    if (nparams_ == MAX_PARAMS && params_[1] >= 2) mods |= uint8_t((params_[1] - 1) & 7);

    Key key = K_NONE;
    if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
        if (ss3) return;
        if (final_byte == '$') mods |= MOD_SHIFT;
        if (final_byte == '^') mods |= MOD_CTRL;
        if (final_byte == '@') mods |= MOD_CTRL | MOD_SHIFT;
        for (const TildeKey& t : TILDE) {
            if (t.n == params_[0]) {
                key = t.key;
                mods |= t.mods;
                break;
            }
        }
    } else if (final_byte >= 'a' && final_byte <= 'd') {
        // rxvt: CSI for Shift, SS3 for Ctrl with the arrows.
        static const Key ARROWS[4] = {K_UP, K_DOWN, K_RIGHT, K_LEFT};
        key = ARROWS[final_byte - 'a'];
        mods |= ss3 ? MOD_CTRL : MOD_SHIFT;
    } else if (final_byte == 'Z' && !ss3) {
        push(uint16_t(SCAN_SHIFT_TAB << 8));
        return;
    } else {
        key = letter_key(final_byte);
        // F1-F4 carry no number of their own.
        if (key >= K_F1 && key <= K_F4 && !ss3 && params_[0] > 1) key = K_NONE;
    }
    if (key != K_NONE) push(scan_word(key, mods));
}

void KeyDecoder::timeout() {
    switch (state_) {
    case State::Esc:
        if (alt_) push(uint16_t(SCAN_ESC << 8 | ESC));
        push(uint16_t(SCAN_ESC << 8 | ESC));
        break;
    case State::Utf8:
        push(KEY_UNKNOWN);
        break;
    default:
        break;  // an unfinished sequence gives no key
    }
    state_ = State::Ground;
    alt_ = false;
}

// ---- Reading keys -------------------------------------------------------

namespace {

constexpr int ESC_WAIT_MS = 50;    // the rest of a key sequence arrives within this
constexpr int WAIT_FOR_EVER = -1;
constexpr size_t READ_AT_ONCE = 64;  // bytes of a terminal taken in one read

KeyDecoder decoder;

}  // namespace

uint16_t keyboard_read() {
    screen_flush();
    bool decode = tty::keys_from_terminal();
    for (;;) {
        uint16_t key;
        if (decoder.pop(key)) return key;
        if (tty::break_noted()) return 0;
        uint8_t buf[READ_AT_ONCE];
        size_t got = 0;
        // A pipe gives one byte a key, and no more is taken from it.
        tty::Input in = tty::read_keys(buf, decode ? sizeof buf : 1, got,
                                       decode && decoder.waiting() ? ESC_WAIT_MS : WAIT_FOR_EVER);
        switch (in) {
        case tty::Input::Bytes:
            for (size_t i = 0; i < got; ++i) {
                if (decode) decoder.feed(buf[i]);
                else return buf[i];
            }
            break;
        case tty::Input::Timeout:
            decoder.timeout();
            break;
        case tty::Input::End:
            tty::note_break();  // no more keys will come: end as a break does
            break;
        case tty::Input::Signal:
            if (!tty::break_noted()) screen_flush();
            break;
        }
    }
}

bool break_pending() { return tty::break_noted(); }

// While breaks are held, SIGINT waits blocked.
bool break_held() { return tty::break_held(); }

void break_clear() {
    tty::clear_break();
    decoder.clear();
    tty::discard_input();
}
