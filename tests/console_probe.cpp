// Drives the real console from a script and writes what its screen model
// holds afterwards.  The tests run it without a terminal to read the model,
// and in a pseudo-terminal to see that the terminal shows the same.
//
// Script, one operation a line:
//   painter | dialogue      start the console in that mode (first line)
//   clear                   CLRSCR
//   goto C R                GOTOXY
//   fg N | bg N             TEXTCOLOR | TEXTBACKGROUND
//   text S | line S         write text | write line; \xNN in S is a byte
//   menu                    the role menu painting
//   key                     READKEY, the code kept for the dump
//   end N                   program_exit(N), with no dump
// An operation it does not know, or one with missing or extra arguments,
// stops it with status 2 and no dump, so that a slip in a test's script
// fails the test.
// Dump (binary, to the file named by the second argument): 2000 cells of
// character and attribute, then column, row and TEXTATTR, then the codes
// READKEY gave.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "program.h"
#include "screen.h"
#include "wayfarer.h"

namespace {

enum : uint8_t { EXIT_BAD_SCRIPT = 2 };

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            out += char(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

void bytes_op(bool line, const std::string& s) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(s.data());
    if (line) write_line(p, uint8_t(s.size()));
    else write_text(p, uint8_t(s.size()));
}

[[noreturn]] void bad_script(int line_no, const std::string& line) {
    fprintf(stderr, "console_probe: script line %d: %s\n", line_no, line.c_str());
    program_exit(EXIT_BAD_SCRIPT);
}

// The numbers an operation takes, and nothing after them.
template <typename... Ints>
bool numbers(std::istringstream& in, Ints&... n) {
    std::string extra;
    return bool((in >> ... >> n)) && !(in >> extra);
}

// No arguments.
bool nothing_more(std::istringstream& in) {
    std::string extra;
    return !(in >> extra);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return EXIT_BAD_SCRIPT;
    std::ifstream script(argv[1]);
    if (!script) return EXIT_BAD_SCRIPT;
    std::vector<uint8_t> keys;
    int line_no = 0;
    for (std::string l; std::getline(script, l);) {
        ++line_no;
        std::istringstream in(l);
        std::string op;
        in >> op;
        std::string rest = l.size() > op.size() + 1 ? unescape(l.substr(op.size() + 1)) : "";
        int a, b;
        if (op == "painter" && nothing_more(in)) console_start(ConsoleMode::Painter);
        else if (op == "dialogue" && nothing_more(in)) console_start(ConsoleMode::Dialogue);
        else if (op == "clear" && nothing_more(in)) CLRSCR();
        else if (op == "goto" && numbers(in, a, b)) GOTOXY(uint8_t(a), uint8_t(b));
        else if (op == "fg" && numbers(in, a)) TEXTCOLOR(uint8_t(a));
        else if (op == "bg" && numbers(in, a)) TEXTBACKGROUND(uint8_t(a));
        else if (op == "text") bytes_op(false, rest);
        else if (op == "line") bytes_op(true, rest);
        else if (op == "menu" && nothing_more(in)) paint_menu();
        else if (op == "key" && nothing_more(in)) keys.push_back(READKEY());
        else if (op == "end" && numbers(in, a)) program_exit(uint8_t(a));
        else bad_script(line_no, l);
    }
    std::ofstream dump(argv[2], std::ios::binary);
    for (int r = 1; r <= SCREEN_ROWS; ++r)
        for (int c = 1; c <= SCREEN_COLS; ++c) {
            ScreenCell cell = screen_cell(uint8_t(r), uint8_t(c));
            dump.put(char(cell.ch)).put(char(cell.attr));
        }
    dump.put(char(WHEREX())).put(char(WHEREY())).put(char(TEXTATTR));
    for (uint8_t k : keys) dump.put(char(k));
    dump.close();
    program_exit(0);
}
