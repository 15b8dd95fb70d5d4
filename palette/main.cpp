/*
 * Loads the palette once; returning from main runs the exit handler that sends the POSIX
 * sequences.
 */
#include "palette.h"

int main() {
    load_palette();
    return 0;
}
