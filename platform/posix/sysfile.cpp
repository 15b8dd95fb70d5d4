// DOS file semantics on POSIX files.
//
// Names.  A name is looked up in the current directory without regard to
// case, as DOS does: the exact name first, otherwise the one entry that
// equals it ignoring the case of A-Z, otherwise the name as given.  A name
// once found under another case keeps that case when the file is made
// again, so a NETHACK.CNF is converted in place, not beside itself.
//
// Read-only.  A regular file whose mode has no write bit is read-only, as
// the DOS attribute is, whoever runs the program (root too): create on it
// and delete of it fail with 5.
//
// Only regular files are opened for reading; a directory (or a device, or
// a FIFO, which would block) gives 5.
//
// Rename never replaces a file: it fails with 5 when the new name exists in
// any case.
//
// errno to DOS codes:
//   ENOENT                                   2   file not found, or 3 when
//                                                a directory of the path is missing
//   ENOTDIR, ENAMETOOLONG, ELOOP             3   path not found
//   EMFILE, ENFILE                           4   too many open files
//   EACCES, EPERM, EISDIR, EEXIST, EBUSY,
//   ETXTBSY                                  5   access denied
//   ENOSPC, EDQUOT, EFBIG, a short write   101   disk full
//   EROFS                                  150   write-protected disk
//   ENXIO, ENODEV, ENOMEDIUM               152   drive not ready
//   EIO and anything else                  162   general failure
#include "sysfile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

IoError dos_code(int err) {
    switch (err) {
    case ENOENT: return IO_FILE_NOT_FOUND;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return IO_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return IO_TOO_MANY_FILES;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case EBUSY: case ETXTBSY: return IO_ACCESS_DENIED;
    case ENOSPC: case EDQUOT: case EFBIG: return IO_DISK_FULL;
    case EROFS: return IO_WRITE_PROTECTED;
    case ENXIO: case ENODEV: case ENOMEDIUM: return IO_NOT_READY;
    default: return IO_GENERAL_FAILURE;
    }
}

// A missing file is 2, but a missing directory on the way to it is 3, as
// DOS tells them apart.
IoError missing_code(const char* path) {
    const char* slash = strrchr(path, '/');
    if (slash == nullptr || slash == path) return IO_FILE_NOT_FOUND;
    char dir[4096];
    size_t n = size_t(slash - path);
    if (n >= sizeof dir) return IO_PATH_NOT_FOUND;
    memcpy(dir, path, n);
    dir[n] = 0;
    struct stat st;
    return stat(dir, &st) == 0 && S_ISDIR(st.st_mode) ? IO_FILE_NOT_FOUND : IO_PATH_NOT_FOUND;
}

IoError failure(const char* path) {
    int err = errno;
    return err == ENOENT ? missing_code(path) : dos_code(err);
}

// ---- Names ------------------------------------------------------------

enum { NAME_SIZE = 256, REMEMBERED = 8 };

struct Name {
    char text[NAME_SIZE];
};

bool same_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? char(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? char(*b - 32) : *b;
        if (x != y) return false;
        if (x == 0) return true;
    }
}

void copy_name(Name& to, const char* from) {
    size_t n = strlen(from);
    if (n >= NAME_SIZE) n = NAME_SIZE - 1;
    memcpy(to.text, from, n);
    to.text[n] = 0;
}

// The entries of the current directory that equal name ignoring case: how
// many, and the first.
int case_variants(const char* name, Name& first) {
    DIR* dir = opendir(".");
    if (!dir) return 0;
    int found = 0;
    while (dirent* e = readdir(dir)) {
        if (same_ignoring_case(e->d_name, name)) {
            if (found++ == 0) copy_name(first, e->d_name);
        }
    }
    closedir(dir);
    return found;
}

bool exists(const char* name) {
    struct stat st;
    return fstatat(AT_FDCWD, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Names as they were last found on disk, given name first.
Name remembered[REMEMBERED][2];
int nremembered = 0;

void remember(const char* given, const char* actual) {
    for (int i = 0; i < nremembered; ++i) {
        if (strcmp(remembered[i][0].text, given) == 0) {
            copy_name(remembered[i][1], actual);
            return;
        }
    }
    if (nremembered == REMEMBERED) return;
    copy_name(remembered[nremembered][0], given);
    copy_name(remembered[nremembered][1], actual);
    ++nremembered;
}

const char* recalled(const char* given) {
    for (int i = 0; i < nremembered; ++i)
        if (strcmp(remembered[i][0].text, given) == 0) return remembered[i][1].text;
    return given;
}

// The name on disk for a name of the program.
const char* resolve(const char* given, Name& buf) {
    if (strchr(given, '/') != nullptr) return given;
    if (exists(given)) {
        remember(given, given);
        return given;
    }
    if (case_variants(given, buf) == 1) {
        remember(given, buf.text);
        return buf.text;
    }
    return recalled(given);
}

bool read_only(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

// ---- Whole calls ------------------------------------------------------

IoError open_file(const char* path, int flags, FileHandle& handle) {
    int fd;
    do fd = open(path, flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return failure(path);
    handle = fd;
    return IO_OK;
}

}  // namespace

// ---- Operations -------------------------------------------------------

IoError sys_open_read(const char* name, FileHandle& handle) {
    Name buf;
    const char* path = resolve(name, buf);
    FileHandle fd = -1;
    IoError e = open_file(path, O_RDONLY | O_NONBLOCK, fd);
    if (e != IO_OK) return e;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return IO_ACCESS_DENIED;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle = fd;
    return IO_OK;
}

IoError sys_create(const char* name, FileHandle& handle) {
    Name buf;
    const char* path = resolve(name, buf);
    struct stat st;
    if (stat(path, &st) == 0 && (read_only(st) || S_ISDIR(st.st_mode))) return IO_ACCESS_DENIED;
    return open_file(path, O_WRONLY | O_CREAT | O_TRUNC, handle);
}

IoError sys_read(FileHandle handle, uint8_t* buf, uint32_t len, uint32_t& got) {
    got = 0;
    ssize_t n;
    do n = read(handle, buf, len);
    while (n < 0 && errno == EINTR);
    if (n < 0) return dos_code(errno);
    got = uint32_t(n);
    return IO_OK;
}

IoError sys_write(FileHandle handle, const uint8_t* buf, uint32_t len, uint32_t& stored) {
    stored = 0;
    while (stored < len) {
        ssize_t n = write(handle, buf + stored, len - stored);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return dos_code(errno);
        if (n == 0) break;  // nothing more fits: a short write
        stored += uint32_t(n);
    }
    return IO_OK;
}

IoError sys_close(FileHandle handle) {
    // Linux has closed the descriptor even when close reports EINTR.
    if (close(handle) != 0 && errno != EINTR) return dos_code(errno);
    return IO_OK;
}

IoError sys_rename(const char* from, const char* to) {
    Name buf, other;
    const char* path = resolve(from, buf);
    if (exists(to) || case_variants(to, other) > 0) return IO_ACCESS_DENIED;
    const char* target = recalled(to);
    if (renameat2(AT_FDCWD, path, AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
        remember(to, target);
        return IO_OK;
    }
    if (errno != EINVAL && errno != ENOSYS) return failure(path);
    // A file system without RENAME_NOREPLACE: a new link cannot replace
    // anything either.
    if (link(path, target) != 0) return failure(path);
    if (unlink(path) != 0) {
        int err = errno;
        unlink(target);
        return dos_code(err);
    }
    remember(to, target);
    return IO_OK;
}

IoError sys_delete(const char* name) {
    Name buf;
    const char* path = resolve(name, buf);
    struct stat st;
    if (lstat(path, &st) == 0 && (read_only(st) || S_ISDIR(st.st_mode))) return IO_ACCESS_DENIED;
    if (unlink(path) != 0) return failure(path);
    return IO_OK;
}
