// The PC text screen on a POSIX terminal: the screen half of screen.h.  The
// keys are keyboard.cpp's; the terminal's modes, size and signals tty.cpp's.
// The 80x25 model of cells (a code page 437 byte and an attribute each) is
// the truth; the terminal is made to show it.  A copy of what the terminal
// shows lets each frame send only the cells that differ, built in one
// buffer and written in one go.
//
// Control sequences sent, and why:
//   ESC [ r ; c H   CUP: cursor to row r, column c (ESC [ r H for column 1,
//                   ESC [ H for the top left)
//   ESC [ n C       CUF: n columns right, over cells that are already right
//   CR, CR LF       column 1 of this row, of the next row
//   ESC [ 0 ; f ; b m
//                   SGR: reset, then foreground f (30-37, 90-97 for the
//                   bright colours 8-15, never bold) and background b
//                   (40-47); 39 and 49 are the terminal's default colours.
//                   Later only the parts that change are sent, or a reset
//                   and the colours again where that is shorter.  Indexed
//                   colours, so that a palette change recolours the screen.
//   ESC [ 22 m      SGR 22: normal intensity, with the first normal
//                   foreground after a bright one.  The Linux console (and
//                   any terminal like it) shows 90-97 as bold plus the
//                   colour, and a later 30-37 keeps the bold.  The blink
//                   that 100-107 set there needs no SGR 25: backgrounds
//                   are only ever 40-47.
//   ESC [ m         SGR 0: default colours, and at the end of the program
//   ESC [ 2 J       ED: erase the whole visible terminal, for a clear screen
//                   and after a resize, where the erase gives the colour:
//                   the terminal has background colour erase (bce), or the
//                   colour is its default.  Otherwise every cell is written
//                   as a blank in the colour.
//   ESC [ 1 ; 25 r  DECSTBM: on a terminal of more than 25 rows, confine a
//                   scroll to rows 1-25 ...
//   ESC D           IND: ... at the bottom row: rows move up one, the new
//                   row is blank; also how the view follows the cursor down
//                   a terminal of fewer than 25 rows ...
//   ESC [ r         DECSTBM: ... and give the whole terminal back.
//
// Capabilities: from the terminfo entry of TERM (termcaps.h).  Without
// cursor addressing the texts go out as plain text, as without a terminal
// (below); without colours no colour is sent.
//
// Colours: the PC numbers colours blue-first (1 blue, 4 red); SGR numbers
// them red-first (sgr.h).  A dialogue starts in the terminal's own colours:
// the model holds light grey on black (07h), and in a dialogue a light grey
// foreground shows as the terminal's default foreground and a black
// background as its default background.  A painting shows every colour
// as itself.
//
// Size: the model stays 80x25, anchored at the top left.  On a narrower
// terminal the columns outside it are not drawn, and nothing wraps.  A
// terminal of fewer than 25 rows shows the rows that hold the cursor, as a
// terminal that scrolled would: the cursor's row is its last row when the
// cursor is below it, and otherwise the view is at the top.
//
// Without a controlling terminal the texts go to standard error as plain
// UTF-8, with line ends, without positions or colours: a dialogue's texts
// as they are written, and a painting's finished screen at its end, row
// by row down to the last row that holds a character, without trailing
// blanks, so that it reads as it looks and never needs more lines than the
// screen has rows.  They wait in a buffer of their own, apart from the
// frames, until a key read, a message on standard output or the end (by a
// signal too), and go out in one write there: nothing is shown later than
// the program waits or ends, and what the two streams carry keeps its
// order when both go to one file.
#include "screen.h"

#include <signal.h>
#include <string.h>

#include <algorithm>

#include "console_posix.h"
#include "cp437.h"
#include "numbers.h"
#include "sgr.h"
#include "termcaps.h"
#include "tty.h"

namespace {

// ---- State ------------------------------------------------------------

constexpr int PEN_UNKNOWN = -1;
constexpr int PEN_DEFAULT = -2;
constexpr int SGR_RESET = 0, SGR_NORMAL_INTENSITY = 22;
constexpr int SGR_FG = 30, SGR_FG_BRIGHT = 90, SGR_BG = 40, SGR_FG_DEFAULT = 39, SGR_BG_DEFAULT = 49;
constexpr int FIRST_BRIGHT = 8;
constexpr int SGR_MAX_LEN = 16;    // ESC [ 22 ; 9f ; 4b m and its like

struct Cell {
    uint8_t ch;
    uint8_t attr;
    bool operator==(const Cell& o) const { return ch == o.ch && attr == o.attr; }
};

// A cell of the terminal whose content is not known: the model never holds
// it, since the console never sets the blink bit.
constexpr Cell UNKNOWN_CELL = {0, 0xFF};

Cell model[SCREEN_ROWS][SCREEN_COLS];
// What the terminal shows, by terminal row (model row top + r), where
// shown_valid.
Cell shown[SCREEN_ROWS][SCREEN_COLS];
bool shown_valid = false;

bool started = false;
bool drawn = false;          // on a terminal with cursor addressing: frames are drawn
bool waiting = false;        // without a terminal: the texts wait for a key read or the end
bool dialogue = false;
termcaps::Caps caps = {};
int term_rows = SCREEN_ROWS, term_cols = SCREEN_COLS;
int vis_rows = SCREEN_ROWS, vis_cols = SCREEN_COLS;  // model cells the terminal has
int top = 0;                 // the model row (0-based) on the terminal's first row

bool clear_pending = false;   // a clear, or a resize, waits to be drawn
uint8_t clear_attr = 0;      // the colours of the last clear

int cursor_row = 1, cursor_col = 1;  // the model's cursor, 1-based

int pen_fg = PEN_UNKNOWN, pen_bg = PEN_UNKNOWN;  // SGR state of the terminal
uint8_t pen_attr = 0;                            // the attribute it was set for
int at_row = -1, at_col = -1;                    // terminal cursor, 0-based; -1 unknown

// ---- Output buffers ---------------------------------------------------

// Frames: everything that goes to a terminal with cursor addressing,
// written out when a dialogue's operation is complete, and a painting's
// at its end.  Never written from a signal handler: a frame cut short
// would leave the terminal in the middle of a sequence.
constexpr int FRAME_SIZE = 32768;  // one whole frame in any colours
uint8_t frame_out[FRAME_SIZE];
int frame_len = 0;

void flush_frame() {
    if (frame_len == 0) return;
    tty::write_all(frame_out, size_t(frame_len));
    frame_len = 0;
}

void emit(const char* s, int n) {
    if (frame_len + n > FRAME_SIZE) flush_frame();
    memcpy(frame_out + frame_len, s, size_t(n));
    frame_len += n;
}

template <int N>
void emit(const char (&s)[N]) { emit(s, N - 1); }

// Plain text: the texts as UTF-8 with line ends, where nothing is drawn.
// Without a terminal they wait here until a key read, a message on
// standard output or the end, and an ending signal writes what waits
// (last_words): the bytes are in place before plain_len counts them, and a
// write under way is not made twice.  The order is kept by the compiler's
// signal fence (<atomic> does not build for plain POSIX.1-2008).  It holds
// a whole screen as text, so that a painting's goes out in one write;
// more dialogue than that between two key reads goes out as it fills.
constexpr int PLAIN_SIZE = SCREEN_ROWS * (SCREEN_COLS * UTF8_GLYPH_MAX + 1);
uint8_t plain_out[PLAIN_SIZE];
volatile sig_atomic_t plain_len = 0;
volatile sig_atomic_t plain_writing = 0;

void flush_plain() {
    if (plain_len == 0) return;
    plain_writing = 1;
    tty::write_all(plain_out, size_t(plain_len));
    plain_len = 0;
    plain_writing = 0;
}

void plain_bytes(const uint8_t* s, int n) {
    if (plain_len + n > PLAIN_SIZE) flush_plain();
    int at = plain_len;
    memcpy(plain_out + at, s, size_t(n));
    __atomic_signal_fence(__ATOMIC_RELEASE);
    plain_len = at + n;
}

// In a signal handler, as the program ends: the texts that wait.  With a
// terminal nothing waits between operations.
void last_words() {
    if (!waiting || plain_writing) return;
    int len = plain_len;
    __atomic_signal_fence(__ATOMIC_ACQUIRE);
    tty::write_now(plain_out, size_t(len));
}

// The two are never in use at once: a terminal either draws frames or
// shows the plain text.
void flush() {
    flush_frame();
    flush_plain();
}

void plain_glyph(uint8_t ch) {
    uint8_t g[UTF8_GLYPH_MAX];
    plain_bytes(g, int(cp437_to_utf8(ch, g)));
}

void plain_line_end() {
    static const uint8_t LF = '\n';
    plain_bytes(&LF, 1);
}

// ---- Frame text ---------------------------------------------------------

void emit_number(int n) {
    char d[DECIMAL_MAX];
    emit(d, int(put_decimal(d, unsigned(n)) - d));
}

void emit_glyph(uint8_t ch) {
    uint8_t g[UTF8_GLYPH_MAX];
    size_t n = cp437_to_utf8(ch, g);
    emit(reinterpret_cast<const char*>(g), int(n));
}

int glyph_len(uint8_t ch) {
    uint8_t g[UTF8_GLYPH_MAX];
    return int(cp437_to_utf8(ch, g));
}

// ---- Colours ----------------------------------------------------------

int fg_of(uint8_t attr) {
    uint8_t fg = attr & ATTR_FG_MASK;
    return !caps.colour || (dialogue && fg == LIGHTGRAY) ? PEN_DEFAULT : SGR_INDEX[fg];
}

int bg_of(uint8_t attr) {
    uint8_t bg = uint8_t((attr & ATTR_BG_MASK) >> 4);
    return !caps.colour || (dialogue && bg == BLACK) ? PEN_DEFAULT : SGR_INDEX[bg];
}

bool pen_is(uint8_t attr) { return pen_fg == fg_of(attr) && pen_bg == bg_of(attr); }

int fg_code(int fg) { return fg == PEN_DEFAULT ? SGR_FG_DEFAULT : fg < FIRST_BRIGHT ? SGR_FG + fg : SGR_FG_BRIGHT + fg - FIRST_BRIGHT; }
int bg_code(int bg) { return bg == PEN_DEFAULT ? SGR_BG_DEFAULT : SGR_BG + bg; }
bool bright(int fg) { return fg >= FIRST_BRIGHT; }

// One SGR sequence, built in full so that two ways can be weighed.
struct Sgr {
    char s[SGR_MAX_LEN];
    int len = 0;
    int params = 0;
    Sgr() {
        s[len++] = '\x1b';
        s[len++] = '[';
    }
    void param(int v) {
        if (params++ > 0) s[len++] = ';';
        len = int(put_decimal(s + len, unsigned(v)) - s);
    }
    void end() { s[len++] = 'm'; }
};

void set_pen(uint8_t attr) {
    int fg = fg_of(attr), bg = bg_of(attr);
    pen_attr = attr;
    if (fg == pen_fg && bg == pen_bg) return;
    // From a reset: every colour that is not the default.
    Sgr reset;
    if (fg != PEN_DEFAULT || bg != PEN_DEFAULT) reset.param(SGR_RESET);
    if (fg != PEN_DEFAULT) reset.param(fg_code(fg));
    if (bg != PEN_DEFAULT) reset.param(bg_code(bg));
    reset.end();
    const Sgr* best = &reset;
    // From the colours set now: what changes, and the intensity that a
    // bright foreground may have left.
    Sgr change;
    if (pen_fg != PEN_UNKNOWN && pen_bg != PEN_UNKNOWN) {
        if (bright(pen_fg) && !bright(fg)) change.param(SGR_NORMAL_INTENSITY);
        if (fg != pen_fg) change.param(fg_code(fg));
        if (bg != pen_bg) change.param(bg_code(bg));
        change.end();
        if (change.len < reset.len) best = &change;
    }
    emit(best->s, best->len);
    pen_fg = fg;
    pen_bg = bg;
    tty::colours_in_use(!(fg == PEN_DEFAULT && bg == PEN_DEFAULT));
}

// What an erase (ED, IND) leaves in a cell: a blank in the current
// background, where the terminal erases in colour or that background is
// the default one.
Cell erased_cell() {
    bool known = pen_fg != PEN_UNKNOWN && pen_bg != PEN_UNKNOWN;
    return known && (caps.bce || pen_bg == PEN_DEFAULT) ? Cell{' ', pen_attr} : UNKNOWN_CELL;
}

// ---- Cursor -----------------------------------------------------------

constexpr int CSI_BYTES = 3;  // ESC, [ and the final byte of a sequence

int cup_cost(int r, int c) {
    if (r == 0 && c == 0) return CSI_BYTES;
    return CSI_BYTES + decimal_len(unsigned(r + 1)) + (c == 0 ? 0 : 1 + decimal_len(unsigned(c + 1)));
}

int cuf_cost(int n) { return n == 1 ? CSI_BYTES : CSI_BYTES + decimal_len(unsigned(n)); }

void emit_cup(int r, int c) {
    emit("\x1b[");
    if (r != 0 || c != 0) emit_number(r + 1);
    if (c != 0) {
        emit(";");
        emit_number(c + 1);
    }
    emit("H");
}

void emit_cuf(int n) {
    emit("\x1b[");
    if (n != 1) emit_number(n);
    emit("C");
}

// The cheapest way from where the terminal's cursor is to (r, c): a
// position, a move right, a line end, or drawing again the cells in
// between when they are right already and in the current colours.
void move_to(int r, int c) {
    if (at_row == r && at_col == c) return;
    int best = cup_cost(r, c);
    enum { CUP, CUF, REDRAW, CR, CRLF } how = CUP;
    if (at_row == r && at_col >= 0 && at_col < c) {
        int gap = c - at_col;
        if (cuf_cost(gap) < best) {
            best = cuf_cost(gap);
            how = CUF;
        }
        if (shown_valid) {
            int cost = 0;
            for (int k = at_col; k < c && cost <= best; ++k) {
                const Cell& cell = model[top + r][k];
                if (!(cell == shown[r][k]) || !pen_is(cell.attr)) cost = best + 1;
                else cost += glyph_len(cell.ch);
            }
            if (cost <= best) {
                best = cost;
                how = REDRAW;
            }
        }
    } else if (at_row == r && at_col >= 0 && c == 0) {
        how = CR;
    } else if (at_row >= 0 && r == at_row + 1 && c == 0) {
        how = CRLF;  // r is inside the terminal, so the line feed cannot scroll
    }
    switch (how) {
    case CUP: emit_cup(r, c); break;
    case CUF: emit_cuf(c - at_col); break;
    case CR: emit("\r"); break;
    case CRLF: emit("\r\n"); break;
    case REDRAW:
        for (int k = at_col; k < c; ++k) emit_glyph(model[top + r][k].ch);
        break;
    }
    at_row = r;
    at_col = c;
}

// A glyph at the terminal's cursor, which moves on.
void put_glyph(uint8_t ch) {
    emit_glyph(ch);
    if (++at_col >= term_cols) at_row = at_col = -1;  // the terminal may wrap
}

// ---- Frames -----------------------------------------------------------

// The terminal's rows moved up n by IND at its bottom row: what it shows
// moves with them, and the new rows are what the erase leaves.
void shown_up(int n) {
    for (int r = 0; r + n < vis_rows; ++r) std::copy_n(shown[r + n], vis_cols, shown[r]);
    for (int r = vis_rows - n; r < vis_rows; ++r) std::fill_n(shown[r], vis_cols, erased_cell());
}

void measure() {
    tty::window(term_rows, term_cols);
    vis_rows = term_rows < SCREEN_ROWS ? term_rows : SCREEN_ROWS;
    vis_cols = term_cols < SCREEN_COLS ? term_cols : SCREEN_COLS;
}

// After a resize or a stop, nothing of the terminal can be trusted.
void look_at_signals() {
    bool resized = tty::take_resized();
    bool resumed = tty::take_resumed();
    if (resized) {
        measure();
        // The terminal may hold anything outside the model now: cleared
        // again, in the colours of the last clear.
        clear_pending = true;
    }
    if (resized || resumed) {
        shown_valid = false;
        at_row = at_col = -1;
        pen_fg = pen_bg = PEN_UNKNOWN;
    }
}

// The whole terminal blank in attr: an erase where it gives that colour;
// otherwise every cell of the terminal written as a blank, since an erase
// there would fill with the default background.
void clear_terminal(uint8_t attr) {
    set_pen(attr);
    Cell left = Cell{' ', attr};
    if (caps.bce || pen_bg == PEN_DEFAULT) {
        emit("\x1b[2J");
    } else {
        for (int r = 0; r < term_rows; ++r) {
            move_to(r, 0);
            for (int c = 0; c < term_cols; ++c) put_glyph(' ');
        }
    }
    for (auto& row : shown) std::fill_n(row, SCREEN_COLS, left);
    shown_valid = true;
}

// The first model row that the terminal shows: the top, or the row that
// puts the cursor on the terminal's last row.
int view_top() { return cursor_row > vis_rows ? cursor_row - vis_rows : 0; }

// The view follows the cursor down by scrolling the terminal, as the rows
// it shows are already right; any other move draws it again.
void follow_cursor(bool uniform) {
    int want = view_top();
    if (want == top) return;
    int down = want - top;
    top = want;
    if (uniform || !shown_valid) return;
    if (down < 0 || down >= vis_rows) {
        shown_valid = false;
        return;
    }
    move_to(vis_rows - 1, 0);
    for (int i = 0; i < down; ++i) emit("\x1b" "D");
    shown_up(down);
}

// Sends the cells in which the model and the terminal differ.
void draw_cells() {
    look_at_signals();
    bool cleared = clear_pending;
    if (cleared) {
        clear_pending = false;
        clear_terminal(clear_attr);
    }
    follow_cursor(cleared);
    for (int r = 0; r < vis_rows; ++r) {
        for (int c = 0; c < vis_cols; ++c) {
            const Cell& cell = model[top + r][c];
            if (shown_valid && cell == shown[r][c]) continue;
            move_to(r, c);
            set_pen(cell.attr);
            put_glyph(cell.ch);
            shown[r][c] = cell;
        }
    }
    shown_valid = true;
}

void place_cursor() {
    int r = cursor_row - 1 - top, c = cursor_col - 1;
    if (c >= vis_cols) c = vis_cols - 1;
    move_to(r, c);
}

void frame() {
    if (!drawn) return;
    draw_cells();
    place_cursor();
}

// A painting as plain text: each row down to the last that holds a
// character, or to the row above the cursor, without its trailing blanks.
void emit_painted_text() {
    int rows = cursor_row - 1;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c)
            if (model[r][c].ch != ' ') rows = r + 1 > rows ? r + 1 : rows;
    for (int r = 0; r < rows; ++r) {
        int end = SCREEN_COLS;
        while (end > 0 && model[r][end - 1].ch == ' ') --end;
        for (int c = 0; c < end; ++c) plain_glyph(model[r][c].ch);
        plain_line_end();
    }
}

}  // namespace

// ---- The screen -------------------------------------------------------

uint8_t screen_start(ConsoleMode mode) {
    dialogue = mode == ConsoleMode::Dialogue;
    started = true;
    bool terminal = tty::start(dialogue, last_words);
    if (terminal) caps = termcaps::of_terminal(tty::fd());
    drawn = terminal && caps.addressing;
    waiting = !terminal;
    measure();
    clear_attr = attribute(LIGHTGRAY, BLACK);
    for (auto& row : model) std::fill_n(row, SCREEN_COLS, Cell{' ', clear_attr});
    shown_valid = false;
    return clear_attr;
}

void screen_put(uint8_t row, uint8_t col, const uint8_t* text, uint8_t len, uint8_t attr) {
    Cell* cells = &model[row - 1][col - 1];
    for (uint8_t i = 0; i < len; ++i) cells[i] = Cell{text[i], attr};
    if (!drawn && dialogue)
        for (uint8_t i = 0; i < len; ++i) plain_glyph(text[i]);
}

void screen_line_end() {
    if (!drawn && dialogue) plain_line_end();
}

void screen_clear(uint8_t attr) {
    for (auto& row : model) std::fill_n(row, SCREEN_COLS, Cell{' ', attr});
    if (!drawn) return;
    // Whatever was waiting to be drawn is covered by the clear.
    clear_pending = true;
    clear_attr = attr;
}

void screen_scroll(uint8_t attr) {
    if (drawn) {
        draw_cells();  // what is pending belongs to the rows before the scroll
        set_pen(attr);
        bool region = term_rows > SCREEN_ROWS;
        if (region) emit("\x1b[1;25r");
        at_row = at_col = -1;  // DECSTBM homes the cursor
        move_to(vis_rows - 1, 0);
        emit("\x1b" "D");
        if (region) {
            emit("\x1b[r");
            at_row = at_col = 0;
        }
        shown_up(1);
    }
    memmove(model[0], model[1], sizeof model - sizeof model[0]);
    std::fill_n(model[SCREEN_ROWS - 1], SCREEN_COLS, Cell{' ', attr});
}

void screen_flush() {
    frame();
    flush();
}

void screen_sync(uint8_t row, uint8_t col) {
    cursor_row = row;
    cursor_col = col;
    // A dialogue on a terminal shows each operation at once; a painting
    // shows the finished screen in one frame at the end.
    if (dialogue && !waiting) screen_flush();
}

ScreenCell screen_cell(uint8_t row, uint8_t col) {
    const Cell& c = model[row - 1][col - 1];
    return ScreenCell{c.ch, c.attr};
}

void screen_end() {
    if (!started) return;
    frame();
    if (!drawn && !dialogue) emit_painted_text();
    if (drawn && !(pen_fg == PEN_DEFAULT && pen_bg == PEN_DEFAULT) && pen_fg != PEN_UNKNOWN) {
        emit("\x1b[m");
        pen_fg = pen_bg = PEN_DEFAULT;
        tty::colours_in_use(false);
    }
    flush();
}
