// A preload library that counts the program's file operations on names in
// its directory, and makes one of them fail, or ends the process there.
//
//   FAULT_LOG=path     each counted operation appends "kind name" (a rename
//                      or link: "kind from to") as one line to path
//   FAULT_AT=n         the n-th counted operation fails (1-based) ...
//   FAULT_ERRNO=e      ... with this errno, or
//   FAULT_SHORT=1      ... as a write that stores half and then nothing
//   FAULT_KILL_AT=n    the n-th counted operation does not run: the process
//                      gets SIGKILL instead, as from a power loss
//   FAULT_SIGNAL_AT=n  the process sends itself FAULT_SIGNAL just before the
//                      n-th counted operation, as a user or the system might
//   FAULT_KILL_ON=k:n  the first counted operation of kind k (or of any of
//                      the kinds k1,k2,...) on the name n (without regard
//                      to case) does not run: SIGKILL
//   FAULT_SIGNAL_ON=k:n  the first such operation gets FAULT_SIGNAL just
//                      before it
//   FAULT_CHANGE_ON=k:n  just before that operation, another program changes
//                      a file: FAULT_CHANGE=how:NAME, how one of replace (a
//                      new file of other bytes renamed over NAME), write
//                      (a byte appended to NAME in place), remove, make (a
//                      new file NAME)
//   FAULT_STICKY=1     with FAULT_AT: that operation and every counted one
//                      after it fail, as on a disk that has gone bad
//   FAULT_NOLINK=1     every link fails with EPERM, as Linux's protected hard
//                      links refuse another user's file
//   FAULT_NOREPLACE=1  every renameat2 asked not to replace (RENAME_NOREPLACE)
//                      fails with EINVAL, as on a file system that does not
//                      take the flag (NFS, many FUSE file systems)
//
// Counted: every call below on a relative name (relative to the current
// directory, or to a directory descriptor opened by a relative name), and
// every call on a descriptor or directory stream opened that way.  Names
// from the root (the terminal, /dev/null) pass uncounted.  faults_test reads
// the installer's imports and fails when it uses a file call that is not
// wrapped here.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// ---- Bookkeeping ---------------------------------------------------------

enum { MAX_FD = 1024, MAX_DIRS = 16, LOG_LINE = 600 };
char* fd_name[MAX_FD];
bool fd_full[MAX_FD];   // a short write happened: nothing more fits
struct OpenDir {
    DIR* dir;
    char* name;
};
OpenDir dirs[MAX_DIRS];
long counter = 0;

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
#define REAL(fn) static const auto real_##fn = real<decltype(&::fn)>(#fn)

long env_long(const char* name) {
    const char* v = getenv(name);
    return v ? strtol(v, nullptr, 10) : 0;
}

void log_op(const char* kind, const char* name, const char* name2) {
    const char* log = getenv("FAULT_LOG");
    if (!log) return;
    static const auto real_open = real<int (*)(const char*, int, ...)>("open");
    static const auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
    static const auto real_close = real<int (*)(int)>("close");
    int fd = real_open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[LOG_LINE];
    int n = name2 ? snprintf(line, sizeof line, "%s %s %s\n", kind, name, name2)
                  : snprintf(line, sizeof line, "%s %s\n", kind, name);
    if (n > 0) real_write(fd, line, size_t(n) < sizeof line ? size_t(n) : sizeof line - 1);
    real_close(fd);
}

// Whether the operation is one that the variable (FAULT_KILL_ON and the
// like) names: one of its kinds (separated by commas) on its name.
bool named(const char* variable, const char* kind, const char* name) {
    const char* spec = getenv(variable);
    const char* colon = spec ? strchr(spec, ':') : nullptr;
    if (!colon || !name || strcasecmp(colon + 1, name) != 0) return false;
    for (const char* k = spec; k < colon;) {
        const char* end = k;
        while (end < colon && *end != ',') ++end;
        if (strncmp(k, kind, size_t(end - k)) == 0 && kind[end - k] == 0) return true;
        k = end + 1;
    }
    return false;
}

// What another program does to a file, once, as FAULT_CHANGE says, with
// the real calls: nothing of it is counted.
void change_file() {
    static bool done = false;
    const char* spec = getenv("FAULT_CHANGE");
    const char* colon = spec ? strchr(spec, ':') : nullptr;
    if (done || !colon) return;
    done = true;
    static const auto real_open = real<int (*)(const char*, int, ...)>("open");
    static const auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
    static const auto real_close = real<int (*)(int)>("close");
    static const auto real_rename = real<int (*)(const char*, const char*)>("rename");
    static const auto real_unlink = real<int (*)(const char*)>("unlink");
    const char* file = colon + 1;
    const std::string how(spec, size_t(colon - spec));
    const char other[] = "changed by another program\r\n";
    if (how == "remove") {
        real_unlink(file);
        return;
    }
    const std::string fresh = how == "replace" ? std::string(file) + ".another" : file;
    const int flags = how == "write" ? O_WRONLY | O_APPEND : O_WRONLY | O_CREAT | O_TRUNC;
    int fd = real_open(fresh.c_str(), flags, 0644);
    if (fd < 0) return;
    ssize_t ignored = real_write(fd, other, how == "write" ? 1 : sizeof other - 1);
    (void)ignored;
    real_close(fd);
    if (how == "replace") real_rename(fresh.c_str(), file);
}

// Counts one operation; true when it is one that fails.  At the one that
// is killed, the process ends here; at the one that is signalled, the
// signal arrives here, or is held until the program lets it in.
bool counted(const char* kind, const char* name, const char* name2 = nullptr) {
    ++counter;
    log_op(kind, name ? name : "?", name2);
    if (named("FAULT_CHANGE_ON", kind, name)) change_file();
    if (counter == env_long("FAULT_KILL_AT") || named("FAULT_KILL_ON", kind, name)) kill(getpid(), SIGKILL);
    static bool signalled = false;
    const bool signal_here = counter == env_long("FAULT_SIGNAL_AT") || (!signalled && named("FAULT_SIGNAL_ON", kind, name));
    if (signal_here) {
        signalled = true;
        kill(getpid(), int(env_long("FAULT_SIGNAL")));
    }
    const long at = env_long("FAULT_AT");
    return at > 0 && (counter == at || (counter > at && env_long("FAULT_STICKY")));
}

bool fail_now(const char* kind, const char* name, const char* name2 = nullptr) {
    if (!counted(kind, name, name2)) return false;
    if (env_long("FAULT_SHORT")) return false;  // only writes fail short
    errno = int(env_long("FAULT_ERRNO"));
    return true;
}

const char* tracked(int fd) { return fd >= 0 && fd < MAX_FD ? fd_name[fd] : nullptr; }

// A name in the program's directory: relative, from the current directory
// or from a directory descriptor of ours.
bool ours(int dirfd, const char* path) {
    return path && path[0] != '/' && (dirfd == AT_FDCWD || tracked(dirfd));
}
bool ours(const char* path) { return ours(AT_FDCWD, path); }

int track(int fd, const char* path) {
    if (fd >= 0 && fd < MAX_FD) {
        free(fd_name[fd]);
        fd_name[fd] = strdup(path);
        fd_full[fd] = false;
    }
    return fd;
}

void untrack(int fd) {
    if (fd < 0 || fd >= MAX_FD) return;
    free(fd_name[fd]);
    fd_name[fd] = nullptr;
}

OpenDir* find_dir(DIR* d) {
    for (OpenDir& o : dirs)
        if (d && o.dir == d) return &o;
    return nullptr;
}

DIR* track_dir(DIR* d, const char* name) {
    if (!d) return d;
    for (OpenDir& o : dirs) {
        if (o.dir) continue;
        o.dir = d;
        o.name = strdup(name);
        break;
    }
    return d;
}

// ---- Opening -------------------------------------------------------------

bool takes_mode(int flags) { return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE; }

const char* open_kind(int flags) {
    return (flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT) ? "open-read" : "open-write";
}

int do_open(int dirfd, const char* path, int flags, mode_t mode) {
    static const auto real_openat = real<int (*)(int, const char*, int, ...)>("openat");
    if (!ours(dirfd, path)) return real_openat(dirfd, path, flags, mode);
    if (fail_now(open_kind(flags), path)) return -1;
    return track(real_openat(dirfd, path, flags, mode), path);
}

// ---- Calls on a descriptor -----------------------------------------------

// The common shape of a call on a descriptor that only fails.
template <typename Call>
auto on_fd(const char* kind, int fd, Call call) -> decltype(call()) {
    if (tracked(fd) && fail_now(kind, fd_name[fd])) return -1;
    return call();
}

// The common shape of a call on a name that only fails.
template <typename Call>
auto on_name(const char* kind, int dirfd, const char* path, Call call) -> decltype(call()) {
    if (ours(dirfd, path) && fail_now(kind, path)) return -1;
    return call();
}

template <typename Call>
auto on_names(const char* kind, int olddir, const char* from, int newdir, const char* to, Call call)
    -> decltype(call()) {
    if ((ours(olddir, from) || ours(newdir, to)) && fail_now(kind, from, to)) return -1;
    return call();
}

// A write that fails, or stores half of what it is given and from then on
// nothing, as a disk that has just filled up.
template <typename Write>
ssize_t do_write(int fd, size_t n, Write write_n) {
    if (!tracked(fd)) return write_n(n);
    if (fd_full[fd]) return 0;
    if (counted("write", fd_name[fd])) {
        if (env_long("FAULT_SHORT")) {
            fd_full[fd] = true;
            return write_n(n / 2);
        }
        errno = int(env_long("FAULT_ERRNO"));
        return -1;
    }
    return write_n(n);
}

long fcntl_arg(va_list ap) { return va_arg(ap, long); }

}  // namespace

extern "C" {

// ---- Open and close --------------------------------------------------------

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = takes_mode(flags) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    return do_open(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = takes_mode(flags) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    return do_open(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = takes_mode(flags) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    return do_open(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = takes_mode(flags) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    return do_open(dirfd, path, flags, mode);
}

// What _FORTIFY_SOURCE calls in place of open.
int __open_2(const char* path, int flags) { return do_open(AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return do_open(AT_FDCWD, path, flags, 0); }
int __openat_2(int dirfd, const char* path, int flags) { return do_open(dirfd, path, flags, 0); }
int __openat64_2(int dirfd, const char* path, int flags) { return do_open(dirfd, path, flags, 0); }

int creat(const char* path, mode_t mode) { return do_open(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }
int creat64(const char* path, mode_t mode) { return do_open(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }

int close(int fd) {
    REAL(close);
    if (!tracked(fd)) return real_close(fd);
    bool fail = fail_now("close", fd_name[fd]);
    untrack(fd);
    int r = real_close(fd);
    if (fail) return -1;  // the descriptor is gone all the same, as on Linux
    return r;
}

int dup(int fd) {
    REAL(dup);
    if (!tracked(fd)) return real_dup(fd);
    if (fail_now("dup", fd_name[fd])) return -1;
    return track(real_dup(fd), fd_name[fd]);
}

int dup2(int fd, int to) {
    REAL(dup2);
    if (!tracked(fd) && !tracked(to)) return real_dup2(fd, to);
    if (fail_now("dup", tracked(fd) ? fd_name[fd] : fd_name[to])) return -1;
    int r = real_dup2(fd, to);
    if (r >= 0 && r != fd) {
        untrack(r);
        if (tracked(fd)) track(r, fd_name[fd]);
    }
    return r;
}

int dup3(int fd, int to, int flags) {
    REAL(dup3);
    if (!tracked(fd) && !tracked(to)) return real_dup3(fd, to, flags);
    if (fail_now("dup", tracked(fd) ? fd_name[fd] : fd_name[to])) return -1;
    int r = real_dup3(fd, to, flags);
    if (r >= 0) {
        untrack(r);
        if (tracked(fd)) track(r, fd_name[fd]);
    }
    return r;
}

int fcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    long arg = fcntl_arg(ap);
    va_end(ap);
    static const auto real_fcntl = real<int (*)(int, int, ...)>("fcntl");
    if (!tracked(fd)) return real_fcntl(fd, cmd, arg);
    if (fail_now("fcntl", fd_name[fd])) return -1;
    int r = real_fcntl(fd, cmd, arg);
    if (r >= 0 && (cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC)) track(r, fd_name[fd]);
    return r;
}

int fcntl64(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    long arg = fcntl_arg(ap);
    va_end(ap);
    return fcntl(fd, cmd, arg);
}

// ---- Reading and writing ---------------------------------------------------

ssize_t read(int fd, void* buf, size_t n) {
    REAL(read);
    return on_fd("read", fd, [&] { return real_read(fd, buf, n); });
}

ssize_t __read_chk(int fd, void* buf, size_t n, size_t) { return read(fd, buf, n); }

ssize_t pread(int fd, void* buf, size_t n, off_t at) {
    REAL(pread);
    return on_fd("read", fd, [&] { return real_pread(fd, buf, n, at); });
}

ssize_t pread64(int fd, void* buf, size_t n, off64_t at) {
    REAL(pread64);
    return on_fd("read", fd, [&] { return real_pread64(fd, buf, n, at); });
}

ssize_t write(int fd, const void* buf, size_t n) {
    REAL(write);
    return do_write(fd, n, [&](size_t k) { return real_write(fd, buf, k); });
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    REAL(pwrite);
    return do_write(fd, n, [&](size_t k) { return real_pwrite(fd, buf, k, at); });
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
    REAL(pwrite64);
    return do_write(fd, n, [&](size_t k) { return real_pwrite64(fd, buf, k, at); });
}

off_t lseek(int fd, off_t at, int whence) {
    REAL(lseek);
    return on_fd("lseek", fd, [&] { return real_lseek(fd, at, whence); });
}

off64_t lseek64(int fd, off64_t at, int whence) {
    REAL(lseek64);
    return on_fd("lseek", fd, [&] { return real_lseek64(fd, at, whence); });
}

int ftruncate(int fd, off_t len) {
    REAL(ftruncate);
    return on_fd("ftruncate", fd, [&] { return real_ftruncate(fd, len); });
}

int fsync(int fd) {
    REAL(fsync);
    return on_fd("fsync", fd, [&] { return real_fsync(fd); });
}

int fdatasync(int fd) {
    REAL(fdatasync);
    return on_fd("fdatasync", fd, [&] { return real_fdatasync(fd); });
}

int syncfs(int fd) {
    REAL(syncfs);
    return on_fd("syncfs", fd, [&] { return real_syncfs(fd); });
}

// ---- Modes and owners ------------------------------------------------------

int flock(int fd, int operation) {
    REAL(flock);
    return on_fd("flock", fd, [&] { return real_flock(fd, operation); });
}

int fchmod(int fd, mode_t mode) {
    REAL(fchmod);
    return on_fd("fchmod", fd, [&] { return real_fchmod(fd, mode); });
}

int fchown(int fd, uid_t uid, gid_t gid) {
    REAL(fchown);
    return on_fd("fchown", fd, [&] { return real_fchown(fd, uid, gid); });
}

int chmod(const char* path, mode_t mode) {
    REAL(chmod);
    return on_name("chmod", AT_FDCWD, path, [&] { return real_chmod(path, mode); });
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
    REAL(fchmodat);
    return on_name("chmod", dirfd, path, [&] { return real_fchmodat(dirfd, path, mode, flags); });
}

int chown(const char* path, uid_t uid, gid_t gid) {
    REAL(chown);
    return on_name("chown", AT_FDCWD, path, [&] { return real_chown(path, uid, gid); });
}

int lchown(const char* path, uid_t uid, gid_t gid) {
    REAL(lchown);
    return on_name("chown", AT_FDCWD, path, [&] { return real_lchown(path, uid, gid); });
}

int fchownat(int dirfd, const char* path, uid_t uid, gid_t gid, int flags) {
    REAL(fchownat);
    return on_name("chown", dirfd, path, [&] { return real_fchownat(dirfd, path, uid, gid, flags); });
}

// ---- Looking at files ------------------------------------------------------

int stat(const char* path, struct stat* st) {
    REAL(stat);
    return on_name("stat", AT_FDCWD, path, [&] { return real_stat(path, st); });
}

int lstat(const char* path, struct stat* st) {
    REAL(lstat);
    return on_name("lstat", AT_FDCWD, path, [&] { return real_lstat(path, st); });
}

int fstat(int fd, struct stat* st) {
    REAL(fstat);
    return on_fd("fstat", fd, [&] { return real_fstat(fd, st); });
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags) {
    REAL(fstatat);
    return on_name("fstatat", dirfd, path, [&] { return real_fstatat(dirfd, path, st, flags); });
}

int stat64(const char* path, struct stat64* st) {
    REAL(stat64);
    return on_name("stat", AT_FDCWD, path, [&] { return real_stat64(path, st); });
}

int lstat64(const char* path, struct stat64* st) {
    REAL(lstat64);
    return on_name("lstat", AT_FDCWD, path, [&] { return real_lstat64(path, st); });
}

int fstat64(int fd, struct stat64* st) {
    REAL(fstat64);
    return on_fd("fstat", fd, [&] { return real_fstat64(fd, st); });
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags) {
    REAL(fstatat64);
    return on_name("fstatat", dirfd, path, [&] { return real_fstatat64(dirfd, path, st, flags); });
}

int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* st) {
    REAL(statx);
    return on_name("statx", dirfd, path, [&] { return real_statx(dirfd, path, flags, mask, st); });
}

int access(const char* path, int how) {
    REAL(access);
    return on_name("access", AT_FDCWD, path, [&] { return real_access(path, how); });
}

int faccessat(int dirfd, const char* path, int how, int flags) {
    REAL(faccessat);
    return on_name("access", dirfd, path, [&] { return real_faccessat(dirfd, path, how, flags); });
}

ssize_t readlink(const char* path, char* buf, size_t n) {
    REAL(readlink);
    return on_name("readlink", AT_FDCWD, path, [&] { return real_readlink(path, buf, n); });
}

ssize_t readlinkat(int dirfd, const char* path, char* buf, size_t n) {
    REAL(readlinkat);
    return on_name("readlink", dirfd, path, [&] { return real_readlinkat(dirfd, path, buf, n); });
}

// ---- Streams ---------------------------------------------------------------

// Only the open of a stream is counted: the C library reads and writes it
// from inside.  The terminfo library reads the terminal's database this
// way, and only when there is a terminal.
FILE* fopen(const char* path, const char* mode) {
    REAL(fopen);
    const bool reads = mode[0] == 'r' && strchr(mode, '+') == nullptr;
    if (ours(path) && fail_now(reads ? "open-read" : "open-write", path)) return nullptr;
    return real_fopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

// ---- Directories -----------------------------------------------------------

DIR* opendir(const char* path) {
    REAL(opendir);
    if (!ours(path)) return real_opendir(path);
    if (fail_now("opendir", path)) return nullptr;
    return track_dir(real_opendir(path), path);
}

DIR* fdopendir(int fd) {
    REAL(fdopendir);
    if (!tracked(fd)) return real_fdopendir(fd);
    const char* name = fd_name[fd];
    if (fail_now("opendir", name)) return nullptr;
    DIR* d = real_fdopendir(fd);
    if (d) track_dir(d, name);
    return d;
}

dirent* readdir(DIR* d) {
    REAL(readdir);
    OpenDir* o = find_dir(d);
    if (o && fail_now("readdir", o->name)) return nullptr;
    return real_readdir(d);
}

dirent64* readdir64(DIR* d) {
    REAL(readdir64);
    OpenDir* o = find_dir(d);
    if (o && fail_now("readdir", o->name)) return nullptr;
    return real_readdir64(d);
}

// A read of a directory through its descriptor: one "readdir" as readdir
// counts them.
ssize_t getdents64(int fd, void* buf, size_t len) {
    REAL(getdents64);
    return on_fd("readdir", fd, [&] { return real_getdents64(fd, buf, len); });
}

int closedir(DIR* d) {
    REAL(closedir);
    OpenDir* o = find_dir(d);
    if (!o) return real_closedir(d);
    bool fail = fail_now("closedir", o->name);
    int fd = dirfd(d);
    free(o->name);
    *o = OpenDir{};
    untrack(fd);
    int r = real_closedir(d);
    return fail ? -1 : r;
}

int mkdir(const char* path, mode_t mode) {
    REAL(mkdir);
    return on_name("mkdir", AT_FDCWD, path, [&] { return real_mkdir(path, mode); });
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
    REAL(mkdirat);
    return on_name("mkdir", dirfd, path, [&] { return real_mkdirat(dirfd, path, mode); });
}

int rmdir(const char* path) {
    REAL(rmdir);
    return on_name("rmdir", AT_FDCWD, path, [&] { return real_rmdir(path); });
}

// ---- Names -----------------------------------------------------------------

int rename(const char* from, const char* to) {
    REAL(rename);
    return on_names("rename", AT_FDCWD, from, AT_FDCWD, to, [&] { return real_rename(from, to); });
}

int renameat(int olddir, const char* from, int newdir, const char* to) {
    REAL(renameat);
    return on_names("rename", olddir, from, newdir, to, [&] { return real_renameat(olddir, from, newdir, to); });
}

int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned flags) {
    REAL(renameat2);
    return on_names("rename", olddir, from, newdir, to, [&] {
        if ((flags & RENAME_NOREPLACE) && env_long("FAULT_NOREPLACE")) {
            errno = EINVAL;
            return -1;
        }
        return real_renameat2(olddir, from, newdir, to, flags);
    });
}

int link(const char* from, const char* to) {
    REAL(link);
    return on_names("link", AT_FDCWD, from, AT_FDCWD, to, [&] {
        if (env_long("FAULT_NOLINK")) {
            errno = EPERM;
            return -1;
        }
        return real_link(from, to);
    });
}

int linkat(int olddir, const char* from, int newdir, const char* to, int flags) {
    REAL(linkat);
    return on_names("link", olddir, from, newdir, to, [&] {
        if (env_long("FAULT_NOLINK")) {
            errno = EPERM;
            return -1;
        }
        return real_linkat(olddir, from, newdir, to, flags);
    });
}

int symlink(const char* target, const char* path) {
    REAL(symlink);
    return on_name("symlink", AT_FDCWD, path, [&] { return real_symlink(target, path); });
}

int symlinkat(const char* target, int dirfd, const char* path) {
    REAL(symlinkat);
    return on_name("symlink", dirfd, path, [&] { return real_symlinkat(target, dirfd, path); });
}

int unlink(const char* path) {
    REAL(unlink);
    return on_name("unlink", AT_FDCWD, path, [&] { return real_unlink(path); });
}

int unlinkat(int dirfd, const char* path, int flags) {
    REAL(unlinkat);
    return on_name("unlink", dirfd, path, [&] { return real_unlinkat(dirfd, path, flags); });
}

int remove(const char* path) {
    REAL(remove);
    return on_name("unlink", AT_FDCWD, path, [&] { return real_remove(path); });
}

}  // extern "C"
