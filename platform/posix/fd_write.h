// Writing the whole of a buffer to a file descriptor, as every POSIX piece
// that writes does: the terminal layer, standard output's message, the
// command line's answers and palette's port layer.
#pragma once

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

// Writes everything to fd, going on after an interrupted or a partial
// write; false when the file or terminal takes no more (an error, or a
// write that takes nothing).
inline bool write_all(int fd, const void* bytes, size_t len) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (len > 0) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= size_t(n);
    }
    return true;
}
