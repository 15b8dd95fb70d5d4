// A screen that shows nothing, for running the installer's procedures
// inside another program.
#include "console_posix.h"
#include "screen.h"

uint8_t screen_start(ConsoleMode) { return attribute(LIGHTGRAY, BLACK); }
void screen_put(uint8_t, uint8_t, const uint8_t*, uint8_t, uint8_t) {}
void screen_line_end() {}
void screen_clear(uint8_t) {}
void screen_scroll(uint8_t) {}
void screen_sync(uint8_t, uint8_t) {}
uint16_t keyboard_read() { return 0; }
bool break_pending() { return false; }
bool break_held() { return false; }
void break_clear() {}
ScreenCell screen_cell(uint8_t, uint8_t) { return ScreenCell{' ', attribute(LIGHTGRAY, BLACK)}; }
void screen_flush() {}
void screen_end() {}
