// PEEK ssss oooo nnnn: writes nnnn bytes of memory from ssss:oooo to
// standard output (PEEK 40 71 1: the BIOS's Ctrl-Break flag byte).
//
// Memory:
//   ssss:oooo       read directly
#include "helper.h"

namespace {

enum : uint8_t { EXIT_OK = 0, EXIT_USAGE = 1 };

}  // namespace

int main() {
    Args args = read_args();
    if (args.count != 3) return EXIT_USAGE;
    write_out(args.value[0], args.value[1], args.value[2]);
    return EXIT_OK;
}
