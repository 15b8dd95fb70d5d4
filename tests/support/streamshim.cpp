// A preload library that records how a program uses its standard streams,
// call by call, so that a test sees how its output is cut into writes and
// where they fall between its reads:
//
//   STREAM_LOG=path   each write on descriptor 1 or 2 and each read on
//                     descriptor 0 appends one record to path: a line with
//                     the call, the descriptor and the byte count
//                     ("write 2 34"), then those bytes (written, or read)
//                     and a line end
//
// The programs write from signal handlers, so the record is made with
// calls that are safe there, and the real calls are looked up before main.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using OpenFn = int (*)(const char*, int, ...);
using CloseFn = int (*)(int);

ReadFn real_read;
WriteFn real_write;
OpenFn real_open;
CloseFn real_close;
const char* log_path;

__attribute__((constructor)) void find_real_calls() {
    real_read = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
    real_write = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    real_open = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
    real_close = reinterpret_cast<CloseFn>(dlsym(RTLD_NEXT, "close"));
    log_path = getenv("STREAM_LOG");
}

void write_whole(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = real_write(fd, p, n);
        if (k <= 0) return;
        p += k;
        n -= size_t(k);
    }
}

// "call fd count\n", digits by hand: snprintf is not safe in a handler.
// The program sees the errno of its own call.
void record(const char* call, int fd, const void* bytes, ssize_t n) {
    if (log_path == nullptr || n < 0) return;
    int keep = errno;
    int log = real_open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (log < 0) {
        errno = keep;
        return;
    }
    char head[64];
    size_t len = strlen(call);
    memcpy(head, call, len);
    head[len++] = ' ';
    head[len++] = char('0' + fd);
    head[len++] = ' ';
    char digits[24];
    size_t d = 0;
    for (size_t v = size_t(n); d == 0 || v > 0; v /= 10) digits[d++] = char('0' + v % 10);
    while (d > 0) head[len++] = digits[--d];
    head[len++] = '\n';
    write_whole(log, head, len);
    write_whole(log, static_cast<const char*>(bytes), size_t(n));
    write_whole(log, "\n", 1);
    real_close(log);
    errno = keep;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t n) {
    ssize_t got = real_read(fd, buf, n);
    if (fd == STDIN_FILENO) record("read", fd, buf, got);
    return got;
}

ssize_t __read_chk(int fd, void* buf, size_t n, size_t) { return read(fd, buf, n); }

ssize_t write(int fd, const void* buf, size_t n) {
    ssize_t put = real_write(fd, buf, n);
    if (fd == STDOUT_FILENO || fd == STDERR_FILENO) record("write", fd, buf, put);
    return put;
}

}  // extern "C"
