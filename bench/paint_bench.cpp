// The role menu: the bytes that wayfarer sends to an 80x25 terminal for the
// whole screen, against an ncurses program painting the same final screen;
// and wayfarer's whole-process time against /bin/true.
//
//   paint_bench WAYFARER CURSES_MENU FIXTURE
#include <cstdio>
#include <string>
#include <vector>

#include "measure.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: paint_bench WAYFARER CURSES_MENU FIXTURE\n");
        return 2;
    }
    Launch wayfarer;
    wayfarer.argv = {argv[1]};
    wayfarer.in_terminal = true;
    Launch curses;
    curses.argv = {argv[2], argv[3]};
    curses.in_terminal = true;
    curses.env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    Launch truth;
    truth.argv = {"/bin/true"};
    truth.in_terminal = true;

    Measured w = run_measured(wayfarer);
    Measured c = run_measured(curses);
    printf("bytes to the terminal, wayfarer       %zu\n", w.terminal_bytes);
    printf("bytes to the terminal, ncurses        %zu  (TERM=xterm-256color, with its set-up and end)\n",
           c.terminal_bytes);

    const int RUNS = 300;
    std::vector<double> tw, tt;
    for (int i = 0; i < RUNS; ++i) {
        tw.push_back(run_measured(wayfarer).seconds);
        tt.push_back(run_measured(truth).seconds);
    }
    printf("whole process in a terminal, wayfarer %.1f us (median of %d)\n", median(tw) * 1e6, RUNS);
    printf("whole process in a terminal, true     %.1f us\n", median(tt) * 1e6);
    printf("wayfarer / true                       %.2f\n", median(tw) / median(tt));
    return w.status == 0 && c.status == 0 ? 0 : 1;
}
