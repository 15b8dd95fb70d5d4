// Port writes on a POSIX terminal.  The writes go to a model of the VGA
// colour hardware; whenever they complete a DAC entry that changed, the
// terminal is told the new colour of every text colour that shows it.
//
// Sequences sent to the terminal device (never to standard output):
//   ESC ] 4 ; i ; rgb:rr/gg/bb ST     (ST is ESC and a backslash)
//                   OSC 4: xterm, VTE, rxvt, tmux, ... set colour index i
//                   (the SGR index of the text colour) to rr gg bb
//   ESC ] P n rrggbb
//                   the Linux virtual console's own palette entry n (the
//                   SGR index in one hex digit).  On any other terminal it
//                   would open a string that swallows later output, so it
//                   goes only to a terminal on which the console keyboard
//                   ioctl KDGKBTYPE succeeds, which is a Linux VT (built
//                   where <linux/kd.h> exists: HAVE_LINUX_KD_H)
// The 6-bit DAC values are scaled to 8 bits as v * 255 / 63.  The terminal
// is chosen by its device, not by the environment.  With no terminal
// nothing is sent.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "ports.h"
#include "vga_model.h"

#if !defined(HAVE_LINUX_KD_H)
#error "the build must say whether <linux/kd.h> exists (HAVE_LINUX_KD_H, cmake/posix_features.cmake)"
#elif HAVE_LINUX_KD_H
#include <linux/kd.h>
#endif

namespace {

// Text colour (PC numbering) to the terminal's colour index (SGR numbering).
const uint8_t SGR_INDEX[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

VgaModel vga;
enum class Terminal { Unknown, None, Xterm, LinuxConsole };
Terminal terminal = Terminal::Unknown;
int tty_fd = -1;

void find_terminal() {
    tty_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty_fd < 0 || !isatty(tty_fd)) {
        terminal = Terminal::None;
        return;
    }
#if HAVE_LINUX_KD_H
    char kb_type = 0;
    terminal = ioctl(tty_fd, KDGKBTYPE, &kb_type) == 0 ? Terminal::LinuxConsole : Terminal::Xterm;
#else
    terminal = Terminal::Xterm;
#endif
}

char* hex2(char* p, uint8_t v) {
    static const char HEX[] = "0123456789abcdef";
    *p++ = HEX[v >> 4];
    *p++ = HEX[v & 15];
    return p;
}

char* text(char* p, const char* s) {
    while (*s) *p++ = *s++;
    return p;
}

char* decimal(char* p, uint8_t v) {
    if (v >= 10) *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
    return p;
}

// The new colour of one text colour, in the terminal's own sequence.
void show_colour(uint8_t text_colour, DacColour c) {
    uint8_t r = uint8_t(c.red * 255 / 63), g = uint8_t(c.green * 255 / 63), b = uint8_t(c.blue * 255 / 63);
    uint8_t sgr = SGR_INDEX[text_colour];
    char seq[32];
    char* p = seq;
    if (terminal == Terminal::LinuxConsole) {
        p = text(p, "\x1b]P");
        *p++ = "0123456789abcdef"[sgr];
        p = hex2(hex2(hex2(p, r), g), b);
    } else {
        p = decimal(text(p, "\x1b]4;"), sgr);
        p = hex2(text(p, ";rgb:"), r);
        p = hex2(text(p, "/"), g);
        p = hex2(text(p, "/"), b);
        p = text(p, "\x1b\\");
    }
    const char* q = seq;
    while (q < p) {
        ssize_t n = write(tty_fd, q, size_t(p - q));
        if (n <= 0) return;
        q += n;
    }
}

}  // namespace

void port_write(uint16_t port, uint8_t value) {
    if (terminal == Terminal::Unknown) find_terminal();
    if (!vga.write(port, value) || terminal == Terminal::None) return;
    uint8_t index = vga.completed_index();
    DacColour now = vga.entry(index);
    if (now == vga.replaced()) return;
    for (uint8_t colour = 0; colour < VgaModel::TEXT_COLOURS; ++colour)
        if (vga.entry_of_colour(colour) == index) show_colour(colour, now);
}
