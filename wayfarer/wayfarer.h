// The role menu of the NetHack start screen.
#pragma once

// Paints the whole menu through the console.  The cursor is left at
// row 19, column 1, and the colours at light grey on magenta.
void paint_menu();

// The whole program: the console started as a painter, the menu, and the
// end with status 0.
[[noreturn]] void WAYFARER();
