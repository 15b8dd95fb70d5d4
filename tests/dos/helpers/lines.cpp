// LINES: a probe of the DOS console beyond what the programs reach: 27
// write lines from the top of a cleared screen, so that the last three
// line ends scroll.  Lines 1-25 in light grey on black, 26 and 27 in
// yellow on blue: the row that each scroll brings in must be blank in the
// colours of the moment.
#include "console.h"
#include "program.h"

namespace {

enum : uint8_t { LINES = 27, FIRST_IN_COLOUR = 26 };

}  // namespace

int main() {
    console_start(ConsoleMode::Painter);
    CLRSCR();
    for (uint8_t n = 1; n <= LINES; ++n) {
        if (n == FIRST_IN_COLOUR) {
            TEXTCOLOR(YELLOW);
            TEXTBACKGROUND(BLUE);
        }
        uint8_t text[] = {'l', 'i', 'n', 'e', ' ', uint8_t('0' + n / 10), uint8_t('0' + n % 10)};
        write_line(text, sizeof text);
    }
    program_exit(0);
}
