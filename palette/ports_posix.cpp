// Port writes on a POSIX terminal.  The writes go to a model of the VGA
// colour hardware (vga_model.h); whenever they complete a DAC entry that
// changed, the terminal is told the new colour of every text colour that
// shows it.  This file tells which terminal it is on and writes to it by
// itself: the program takes no source of the console's terminal layer
// (platform/posix), only its headers for the colour numbering, the text
// of numbers and the write loop.  It never reads from the terminal and
// changes none of its modes.
//
// Sequences sent to the terminal device (never to standard output):
//   ESC ] 4 ; i ; rgb:rr/gg/bb ST     (ST is ESC and a backslash)
//                   OSC 4: xterm, VTE, rxvt, tmux, ... set colour index i
//                   (the SGR index of the text colour) to rr gg bb
//   ESC ] 10 ; rgb:rr/gg/bb ST, ESC ] 11 ; rgb:rr/gg/bb ST
//                   OSC 10 and 11: the terminal's default foreground and
//                   background.  The PC shows ordinary text as colour 7 on
//                   colour 0, so the defaults follow the entries of those
//                   two colours, and text in the default colours changes
//                   as it does on the PC.
//   ESC [ m         SGR 0, after the colours and in the same write: xterm
//                   shows a palette change on the cells already there only
//                   when more output arrives, and this is output that
//                   changes nothing else.
//   ESC ] P n rrggbb
//                   the Linux virtual console's own palette entry n (the
//                   SGR index in one hex digit); its default colours are
//                   entries 7 and 0 themselves.  On any other terminal it
//                   would open a string that swallows later output, so it
//                   goes only to a terminal on which the console keyboard
//                   ioctl KDGKBTYPE succeeds, which is a Linux VT (built
//                   where <linux/kd.h> exists: HAVE_LINUX_KD_H); there
//                   OSC 10 and 11 would show as text, so they are not sent.
// The 6-bit DAC values are scaled to 8 bits as v * 255 / 63.  The kind of
// terminal is told by its device; the environment only says where nothing
// may be sent:
//   TERM=dumb       a terminal that shows every byte, on which a sequence
//                   would show as text; this holds on a Linux VT too
//   STY set, TMUX unset
//                   inside GNU screen (tmux may set TERM=screen as well,
//                   but sets TMUX): screen drops OSC 4 and 10 and passes
//                   OSC 11 to the terminal outside, where only the
//                   background would change, beyond the reach of any
//                   undo inside the session
// Everything goes out in one write when the program ends.  With no
// terminal nothing is sent.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "fd_write.h"
#include "numbers.h"
#include "ports.h"
#include "sgr.h"
#include "vga_model.h"

#if !defined(HAVE_LINUX_KD_H)
#error "the build must say whether <linux/kd.h> exists (HAVE_LINUX_KD_H, cmake/posix_features.cmake)"
#elif HAVE_LINUX_KD_H
#include <linux/kd.h>
#endif

namespace {

// ---- The terminal ---------------------------------------------------------

VgaModel vga;
enum class Terminal { Unknown, None, Xterm, LinuxConsole };
Terminal terminal = Terminal::Unknown;
int tty_fd = -1;

enum : uint8_t { DEFAULT_FG_COLOUR = 7, DEFAULT_BG_COLOUR = 0 };
constexpr int OSC_DEFAULT_FG = 10, OSC_DEFAULT_BG = 11;
constexpr int OUT_SIZE = 1024;     // every sequence of a whole run
constexpr int SEQUENCE_MAX = 32;   // the longest one sequence

char out[OUT_SIZE];
int out_len = 0;

void flush() {
    if (out_len > 0) write_all(tty_fd, out, size_t(out_len));
    out_len = 0;
}

// Makes room for one more sequence and returns where it goes.
char* next_sequence() {
    if (out_len + SEQUENCE_MAX > OUT_SIZE) flush();
    return out + out_len;
}

void flush_at_exit() {
    static const char SGR_RESET[] = "\x1b[m";
    out_len = int(stpcpy(next_sequence(), SGR_RESET) - out);
    flush();
}

// Where the palette would come out wrong or only in part: a dumb terminal,
// and GNU screen.
bool nothing_may_be_sent() {
    const char* type = getenv("TERM");
    if (type != nullptr && strcmp(type, "dumb") == 0) return true;
    return getenv("STY") != nullptr && getenv("TMUX") == nullptr;
}

void find_terminal() {
    tty_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty_fd < 0 || !isatty(tty_fd) || nothing_may_be_sent()) {
        terminal = Terminal::None;
        return;
    }
#if HAVE_LINUX_KD_H
    char kb_type = 0;
    terminal = ioctl(tty_fd, KDGKBTYPE, &kb_type) == 0 ? Terminal::LinuxConsole : Terminal::Xterm;
#else
    terminal = Terminal::Xterm;
#endif
    atexit(flush_at_exit);
}

// ---- Sequences ------------------------------------------------------------

struct Rgb8 {
    uint8_t r, g, b;
};

constexpr int DAC_FULL = 63, RGB8_FULL = 255;   // full intensity in 6 and in 8 bits

Rgb8 scaled(DacColour c) {
    auto up = [](uint8_t v) { return uint8_t(v * RGB8_FULL / DAC_FULL); };
    return Rgb8{up(c.red), up(c.green), up(c.blue)};
}

// Each piece is put with stpcpy, which leaves a NUL after it that the next
// piece covers: a sequence takes SEQUENCE_MAX with that NUL.
char* xterm_rgb(char* p, Rgb8 c) {
    p = put_hex2(stpcpy(p, "rgb:"), c.r);
    p = put_hex2(stpcpy(p, "/"), c.g);
    p = put_hex2(stpcpy(p, "/"), c.b);
    return stpcpy(p, "\x1b\\");
}

// The new colour of one text colour, in the terminal's own sequences.
void show_colour(uint8_t text_colour, DacColour colour) {
    Rgb8 c = scaled(colour);
    uint8_t sgr = SGR_INDEX[text_colour];
    char* p = next_sequence();
    if (terminal == Terminal::LinuxConsole) {
        p = stpcpy(p, "\x1b]P");
        *p++ = hex_digit(sgr);
        p = put_hex2(put_hex2(put_hex2(p, c.r), c.g), c.b);
    } else {
        p = xterm_rgb(stpcpy(put_decimal(stpcpy(p, "\x1b]4;"), sgr), ";"), c);
    }
    out_len = int(p - out);
}

void show_default(int osc, DacColour colour) {
    if (terminal != Terminal::Xterm) return;
    char* p = next_sequence();
    p = xterm_rgb(stpcpy(put_decimal(stpcpy(p, "\x1b]"), unsigned(osc)), ";"), scaled(colour));
    out_len = int(p - out);
}

}  // namespace

// ---- Port writes ------------------------------------------------------------

void port_write(uint16_t port, uint8_t value) {
    if (terminal == Terminal::Unknown) find_terminal();
    if (!vga.write(port, value) || terminal == Terminal::None) return;
    uint8_t index = vga.completed_index();
    DacColour now = vga.entry(index);
    if (now == vga.replaced()) return;
    for (uint8_t colour = 0; colour < VgaModel::TEXT_COLOURS; ++colour)
        if (vga.entry_of_colour(colour) == index) show_colour(colour, now);
    if (vga.entry_of_colour(DEFAULT_FG_COLOUR) == index) show_default(OSC_DEFAULT_FG, now);
    if (vga.entry_of_colour(DEFAULT_BG_COLOUR) == index) show_default(OSC_DEFAULT_BG, now);
}
