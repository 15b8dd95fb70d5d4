// Ending a program on POSIX.  The terminal is given back by the handler
// that the console registered with atexit when it started.
#include "program.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "console_posix.h"

void program_exit(uint8_t status) {
    screen_end();
    exit(status);
}

void stdout_write(const uint8_t* bytes, uint8_t len) {
    while (len > 0) {
        ssize_t n = write(STDOUT_FILENO, bytes, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        len = uint8_t(len - n);
    }
}
