/*
 * Starts the console, paints the menu through it, then exits with status 0.
 */
#include "console.h"
#include "program.h"
#include "wayfarer.h"

int main() {
    console_start(ConsoleMode::Painter);
    paint_menu();
    program_exit(0);
}
