// The fuzzer's comparison with the plain reference (convert_fuzz.cpp), for
// a build without libFuzzer, such as one for another processor under
// qemu-user: the same check on each file named on the command line, then
// on a fixed series of random configurations, built from the pieces that
// the rules look at (the words in both cases, with blanks in them and cut
// short, separators, backslashes, comments), the three kinds of line end,
// lines past 255 bytes, a Ctrl-Z and stray bytes.
//
//   convert_replay [FILE...]
//
// A configuration that converts otherwise than the reference stops the
// check at its trap; the configuration is written to standard error first,
// in hex.
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int RANDOM_CONFIGURATIONS = 3000;
constexpr unsigned MAX_LINES = 40;
constexpr size_t LONG_LINE = 300;   // past the 255 bytes that a line keeps

const std::string* current = nullptr;

void tell_input(int) {
    static const char HEADING[] = "This configuration converts otherwise than the reference (hex):\n";
    static const char HEX[] = "0123456789abcdef";
    ssize_t ignored = write(STDERR_FILENO, HEADING, sizeof HEADING - 1);
    if (current)
        for (unsigned char c : *current) {
            const char pair[2] = {HEX[c >> 4], HEX[c & 15]};
            ignored = write(STDERR_FILENO, pair, 2);
        }
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
}

void check(const std::string& input) {
    current = &input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

class RandomConfiguration {
public:
    std::string make() {
        std::string file;
        for (unsigned n = rng_() % MAX_LINES; n > 0; --n) file += line() + line_end();
        if (rng_() % 20 == 0) file += '\x1A' + line();
        return file;
    }

private:
    std::string line() {
        std::string s(rng_() % 4 == 0 ? 1 + rng_() % 3 : 0, ' ');
        switch (rng_() % 6) {
        case 0: s += any_case(text(words::OPTIONS)) + (rng_() % 2 ? "=" : " = "); break;
        case 1: s += any_case(text(words::GRAPHICS_STATEMENT)); break;
        case 2: s += '#'; break;
        default: break;
        }
        for (unsigned n = rng_() % 8; n > 0; --n) s += piece();
        if (rng_() % 6 == 0) s += '\\';
        if (rng_() % 40 == 0) s += std::string(LONG_LINE, "Oo ,\\"[rng_() % 5]);
        return s;
    }

    std::string piece() {
        static const char* const OTHERS[] = {",", "!", ",!", "=", ":", " ", "#", "\\", "time", "\t", "\xe9"};
        const Word w = words::ALL[rng_() % (sizeof words::ALL / sizeof words::ALL[0])];
        std::string t = text(w);
        switch (rng_() % 6) {
        case 0: return any_case(t);
        case 1: return any_case(t.substr(0, 1 + rng_() % t.size()));
        case 2: {
            const size_t at = 1 + rng_() % (t.size() - 1);
            return any_case(t.substr(0, at) + ' ' + t.substr(at));
        }
        case 3: return std::string(1, char(rng_()));   // any byte, NUL and line ends included
        default: return OTHERS[rng_() % (sizeof OTHERS / sizeof OTHERS[0])];
        }
    }

    std::string line_end() {
        static const char* const ENDS[] = {"\r\n", "\n", "\r"};
        return ENDS[rng_() % 3];
    }

    static std::string text(Word w) { return std::string(w.ch, w.len); }

    std::string any_case(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z' && rng_() % 2) c = char(c - 'A' + 'a');
        return s;
    }

    std::mt19937 rng_{1993};
};

}  // namespace

int main(int argc, char** argv) {
    struct sigaction tell = {};
    tell.sa_handler = tell_input;
    tell.sa_flags = SA_RESETHAND;
    for (int sig : {SIGILL, SIGTRAP}) sigaction(sig, &tell, nullptr);

    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) return 2;
        check(std::string(std::istreambuf_iterator<char>(in), {}));
    }
    RandomConfiguration random;
    for (int i = 0; i < RANDOM_CONFIGURATIONS; ++i) check(random.make());
    return 0;
}
