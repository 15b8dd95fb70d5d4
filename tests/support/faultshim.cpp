// A preload library that counts the program's file operations on names in
// its directory, and makes one of them fail.
//
//   FAULT_LOG=path     each counted operation appends "kind name" to path
//   FAULT_AT=n         the n-th counted operation fails (1-based) ...
//   FAULT_ERRNO=e      ... with this errno, or
//   FAULT_SHORT=1      ... as a write that stores half and then nothing
//
// Counted: open and openat of a relative name (not the terminal), read,
// write and close of what they opened, rename, renameat2, link, unlink.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

enum { MAX_FD = 1024 };
char* fd_name[MAX_FD];
bool fd_full[MAX_FD];
long counter = 0;

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

long env_long(const char* name) {
    const char* v = getenv(name);
    return v ? strtol(v, nullptr, 10) : 0;
}

// Counts one operation; true when it is the one that fails.
bool counted(const char* kind, const char* name) {
    ++counter;
    if (const char* log = getenv("FAULT_LOG")) {
        int fd = real<int (*)(const char*, int, ...)>("open")(log, O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd >= 0) {
            char line[512];
            int n = snprintf(line, sizeof line, "%s %s\n", kind, name ? name : "?");
            real<ssize_t (*)(int, const void*, size_t)>("write")(fd, line, size_t(n));
            real<int (*)(int)>("close")(fd);
        }
    }
    return counter == env_long("FAULT_AT");
}

bool fail_now(const char* kind, const char* name) {
    if (!counted(kind, name)) return false;
    if (env_long("FAULT_SHORT")) return false;  // only writes fail short
    errno = int(env_long("FAULT_ERRNO"));
    return true;
}

bool ours(const char* path) { return path && path[0] != '/' && strcmp(path, ".") != 0; }

int track(int fd, const char* path) {
    if (fd >= 0 && fd < MAX_FD) {
        free(fd_name[fd]);
        fd_name[fd] = strdup(path);
        fd_full[fd] = false;
    }
    return fd;
}

int do_open(int dirfd, const char* path, int flags, mode_t mode) {
    auto real_openat = real<int (*)(int, const char*, int, ...)>("openat");
    if (!ours(path)) return real_openat(dirfd, path, flags, mode);
    if (fail_now((flags & O_ACCMODE) == O_RDONLY ? "open-read" : "open-write", path)) return -1;
    return track(real_openat(dirfd, path, flags, mode), path);
}

mode_t mode_arg(int flags, va_list ap) { return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return do_open(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return do_open(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_arg(flags, ap);
    va_end(ap);
    return do_open(dirfd, path, flags, mode);
}

ssize_t read(int fd, void* buf, size_t n) {
    auto real_read = real<ssize_t (*)(int, void*, size_t)>("read");
    if (fd < 0 || fd >= MAX_FD || !fd_name[fd]) return real_read(fd, buf, n);
    if (fail_now("read", fd_name[fd])) return -1;
    return real_read(fd, buf, n);
}

ssize_t write(int fd, const void* buf, size_t n) {
    auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd < 0 || fd >= MAX_FD || !fd_name[fd]) return real_write(fd, buf, n);
    if (fd_full[fd]) return 0;
    if (counted("write", fd_name[fd])) {
        if (env_long("FAULT_SHORT")) {
            fd_full[fd] = true;
            return real_write(fd, buf, n / 2);
        }
        errno = int(env_long("FAULT_ERRNO"));
        return -1;
    }
    return real_write(fd, buf, n);
}

int close(int fd) {
    auto real_close = real<int (*)(int)>("close");
    if (fd < 0 || fd >= MAX_FD || !fd_name[fd]) return real_close(fd);
    bool fail = fail_now("close", fd_name[fd]);
    free(fd_name[fd]);
    fd_name[fd] = nullptr;
    int r = real_close(fd);
    if (fail) return -1;  // the descriptor is gone all the same, as on Linux
    return r;
}

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
    if (fail_now("rename", from)) return -1;
    return real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(olddir, from, newdir, to, flags);
}

int rename(const char* from, const char* to) {
    if (fail_now("rename", from)) return -1;
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int link(const char* from, const char* to) {
    if (fail_now("link", from)) return -1;
    return real<int (*)(const char*, const char*)>("link")(from, to);
}

int unlink(const char* path) {
    if (ours(path) && fail_now("unlink", path)) return -1;
    return real<int (*)(const char*)>("unlink")(path);
}

}  // extern "C"
