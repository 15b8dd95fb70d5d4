// The console's own rules, the same on every platform: the cursor, the
// current colours, line ends and scrolling, the two codes of an extended
// key, and what Ctrl-Break does.  screen.h is where a platform comes in.
#include "console.h"

#include "program.h"
#include "screen.h"

uint8_t TEXTATTR;

namespace {

uint8_t cursor_row = 1;
uint8_t cursor_col = 1;       // 81 after a text that filled column 80
bool scan_code_waiting = false;
uint8_t scan_code;

enum : uint8_t { KEY_EXTENDED = 0x00, KEY_EXTENDED_GREY = 0xE0 };

// ---- Drawing ----------------------------------------------------------

void put_text(const uint8_t* text, uint8_t len) {
    if (cursor_col > SCREEN_COLS) return;
    uint8_t room = uint8_t(SCREEN_COLS + 1 - cursor_col);
    uint8_t shown = len < room ? len : room;
    if (shown > 0) screen_put(cursor_row, cursor_col, text, shown, TEXTATTR);
    cursor_col = uint8_t(cursor_col + shown);
}

void line_end() {
    screen_line_end();
    cursor_col = 1;
    if (cursor_row < SCREEN_ROWS)
        ++cursor_row;
    else
        screen_scroll(TEXTATTR);
}

// ---- Ctrl-Break -------------------------------------------------------

bool breaks_ignored = false;

// The keys typed before the break are dropped, "^C" and a line end are
// written once.
[[noreturn]] void break_off() {
    break_clear();
    scan_code_waiting = false;
    static const uint8_t caret_c[] = {'^', 'C'};
    put_text(caret_c, sizeof caret_c);
    line_end();
    screen_sync(cursor_row, cursor_col);
    program_exit(EXIT_BREAK);
}

// A break noted since the last operation ends the program here.  Once
// breaks are ignored, it is only forgotten.
void act_on_break() {
    if (!break_pending()) return;
    if (breaks_ignored) {
        break_clear();
        return;
    }
    break_off();
}

}  // namespace

// ---- Operations -------------------------------------------------------

void console_start(ConsoleMode mode) {
    TEXTATTR = uint8_t(screen_start(mode) & ~ATTR_BLINK);
    cursor_row = 1;
    cursor_col = 1;
}

void CLRSCR() {
    act_on_break();
    screen_clear(TEXTATTR);
    cursor_row = 1;
    cursor_col = 1;
    screen_sync(cursor_row, cursor_col);
}

void GOTOXY(uint8_t col, uint8_t row) {
    if (col < 1 || col > SCREEN_COLS || row < 1 || row > SCREEN_ROWS) return;
    cursor_col = col;
    cursor_row = row;
    screen_sync(cursor_row, cursor_col);
}

void check_break() { act_on_break(); }

bool break_waiting() { return break_pending() || break_held(); }

void ignore_breaks() { breaks_ignored = true; }

void end_by_break() { break_off(); }

uint8_t WHEREX() { return cursor_col; }
uint8_t WHEREY() { return cursor_row; }

void TEXTCOLOR(uint8_t fg) {
    TEXTATTR = uint8_t((TEXTATTR & ATTR_BG_MASK) | (fg & ATTR_FG_MASK));
}

void TEXTBACKGROUND(uint8_t bg) {
    TEXTATTR = uint8_t((TEXTATTR & ATTR_FG_MASK) | ((bg << 4) & ATTR_BG_MASK));
}

void write_text(const uint8_t* text, uint8_t len) {
    act_on_break();
    put_text(text, len);
    screen_sync(cursor_row, cursor_col);
}

void write_line(const uint8_t* text, uint8_t len) {
    act_on_break();
    put_text(text, len);
    line_end();
    screen_sync(cursor_row, cursor_col);
}

uint8_t READKEY() {
    act_on_break();
    if (scan_code_waiting) {
        scan_code_waiting = false;
        return scan_code;
    }
    uint16_t key = keyboard_read();
    act_on_break();
    uint8_t ch = uint8_t(key);
    uint8_t scan = uint8_t(key >> 8);
    // E0h without a scan code is the character alpha, typed on the keypad.
    if (ch == KEY_EXTENDED || (ch == KEY_EXTENDED_GREY && scan != 0)) {
        scan_code = scan;
        scan_code_waiting = true;
        return KEY_EXTENDED;
    }
    return ch;
}
