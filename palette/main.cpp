// The DOS program's main: its start-up passes no arguments (main_posix.cpp
// is the POSIX program's).
#include "palette.h"

int main() {
    load_palette();
    return 0;
}
