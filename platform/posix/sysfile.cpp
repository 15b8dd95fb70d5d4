// DOS file semantics on POSIX files, safe in a directory that others share.
//
// Names.  A name is looked up in the current directory without regard to
// case, as DOS does, and only once, in one read of the directory for all
// the names (getdents64 on the held directory where Linux has it): the exact name if that entry exists,
// otherwise the one entry that equals it ignoring the case of A-Z,
// otherwise the name as given.  Every later call takes the name to the
// spelling found then, so a NETHACK.CNF is converted in place, not beside
// itself, and a file made again keeps the case it was found in.  Until
// sys_hold takes the directory, the lookups are forgotten when the current
// directory changes (a stat of "." at each call tells).  sys_resolve
// settles all of its names afresh in one pass, and gives the names that
// no entry answers to the letter case of the first name found, so that
// NETHACK.CNF gives NET-CNF.BAK and nethack.cnf gives net-cnf.bak; from
// then on the names are taken to what that pass found, without looking at
// the directory again (the program never changes directory).  What that
// pass saw is kept too: a name that no entry answered to is known to be
// absent, and an entry that the program made, or saw to be a file or a
// link, is known as one, until the program's own calls say otherwise; such
// a name is not looked at again (another program that makes one meanwhile is met
// by a create or a rename that never replaces, and by the stamps checked
// before a swap).  The listing's inodes and types tell whether two names
// are one file.
//
// Links.  Nothing is ever written through a link or into an existing
// file: a create makes a new entry (O_CREAT | O_EXCL | O_NOFOLLOW) and
// fails when the name is taken; a file is replaced by renaming a complete
// new file into its place once the old entry (a link is moved as a link)
// is out of the way.  A symbolic link is read through only where the
// program's user owns the link, or the link's owner owns the file it
// leads to, as lstat and stat tell before anything is opened; after the
// open, fstat must show the file looked at, and lstat the same link.
// Otherwise the owner of a directory could make root read for them what
// they may not read.  A new file is made with no rights for anyone but the
// program's user (0600), and given its own rights only once it is written
// (the installer does so just before it closes it), so that no one else
// opens it while it is written.
//
// Kinds.  A name is looked at before it is opened, and only a regular file
// is opened for reading, without blocking (O_NONBLOCK), and without
// following a link where the name was none (O_NOFOLLOW): a directory, a
// FIFO or a device gives 5 and is never opened, so that no open acts on
// anything.  No open makes a terminal the controlling one (O_NOCTTY).
// Only regular files and symbolic links are deleted.  In a sticky
// directory a rename that the program may not make (another user's file)
// is refused before it begins.
//
// Read-only.  A regular file whose mode has no write bit is read-only, as
// the DOS attribute is, whoever runs the program (root too); sys_entry
// says so, and the installer refuses to replace such a file.
//
// Rename never replaces a file: it fails with 5 when the new name exists.
// It is one step, renameat2 with RENAME_NOREPLACE, where the system has it
// (HAVE_RENAMEAT2) and the file system takes the flag.  Otherwise it is
// two: linkat to the new name, then unlink of the old one (or, for a file
// that may not be linked, rename after the check that the new name is
// free).  The two steps happen in every build, since a file system may
// refuse the flag (EINVAL: NFS, some FUSE file systems).  A program ended
// between the two leaves two names on one file, which sys_same_file tells.
//
// Durability.  A commit is fsync of the file; a directory sync is fsync of
// the current directory, so that renames and deletes survive a power loss.
// A file system that cannot sync (EINVAL) is taken as synced.
//
// A name clash (80) is a name that more than one entry answers to, or two
// names that are one file: a symbolic or hard link between them.  The
// lookup reads the whole directory; a read that fails stops it with its
// own code, since a name not seen could be a clash not seen.
//
// A directory with Linux's append-only attribute takes new entries but
// lets none go (FS_IOC_GETFLAGS tells): the installer asks before it makes
// anything there, and stops.
//
// One run at a time.  sys_hold takes an exclusive flock on the directory
// and keeps it until the program ends; a second run in the same directory
// meanwhile (or one that finds any other lock on it) stops with 32
// (sharing violation).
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
//   ENXIO, ENODEV, ENOMEDIUM (Linux)       152   drive not ready
//   EIO and anything else                  162   general failure
#include "sysfile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "letters.h"

#if !defined(HAVE_RENAMEAT2) || !defined(HAVE_ENOMEDIUM) || !defined(HAVE_LINUX_FS_H) || !defined(HAVE_GETDENTS64)
#error "the build must say which Linux extras exist (cmake/posix_features.cmake)"
#endif
#if HAVE_LINUX_FS_H
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace {

IoError dos_code(int err) {
    switch (err) {
    case ENOENT: return IO_FILE_NOT_FOUND;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return IO_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return IO_TOO_MANY_FILES;
    case EACCES: case EPERM: case EISDIR: case EEXIST: case EBUSY: case ETXTBSY: return IO_ACCESS_DENIED;
    case ENOSPC: case EDQUOT: case EFBIG: return IO_DISK_FULL;
    case EROFS: return IO_WRITE_PROTECTED;
    case ENXIO: case ENODEV: return IO_NOT_READY;
#if HAVE_ENOMEDIUM
    case ENOMEDIUM: return IO_NOT_READY;
#endif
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

// The installer uses nine names; a program with more than REMEMBERED
// looks the others up each time.
enum { NAME_SIZE = 256, REMEMBERED = 16 };

// Not strcasecmp, although in the C locale, which these programs never
// leave (none calls setlocale), it folds A-Z alone just the same: its first
// call brings about 100 KiB of the C library's locale tables into memory,
// a sixteenth of the installer's peak; toupper and tolower half as much.
bool same_ignoring_case(const char* a, const char* b) {
    for (;; ++a, ++b) {
        uint8_t x = upper_case(uint8_t(*a)), y = upper_case(uint8_t(*b));
        if (x != y) return false;
        if (x == 0) return true;
    }
}

void copy_name(char (&to)[NAME_SIZE], const char* from) {
    size_t n = strlen(from);
    if (n >= NAME_SIZE) n = NAME_SIZE - 1;
    memcpy(to, from, n);
    to[n] = 0;
}

// A listing's type where it tells none.
constexpr unsigned char UNKNOWN_TYPE = 0;

// How the names that no entry answers to are spelt when they are made.
enum class NewCase : uint8_t { AsGiven, Upper, Lower };

void copy_in_case(char (&to)[NAME_SIZE], const char* from, NewCase c) {
    copy_name(to, from);
    for (char* p = to; *p; ++p) {
        uint8_t ch = uint8_t(*p);
        if (c == NewCase::Upper) *p = char(upper_case(ch));
        if (c == NewCase::Lower && ch >= 'A' && ch <= 'Z') *p = char(ch | CASE_BIT);
    }
}

bool has_lower_case(const char* name) {
    for (; *name; ++name)
        if (upper_case(uint8_t(*name)) != uint8_t(*name)) return true;
    return false;
}

// What the program knows of a name's entry without looking again.
enum class Known : uint8_t {
    Nothing,   // look at it
    Absent,    // no entry when the names were settled, and none made since
    Plain,     // a regular file or a link: one the program made, or saw so
               // at its last look, or a rename of one
};

// A name of the program, the spelling it was found under, how many
// entries answered to it then, and the one entry's inode and type as the
// directory listed them (DT_UNKNOWN where it tells none).
struct Resolved {
    char given[NAME_SIZE];
    char actual[NAME_SIZE];
    int entries;
    ino_t ino;
    unsigned char type;
    Known known;
};

Resolved resolved[REMEMBERED];
int nresolved = 0;
dev_t directory_dev;
ino_t directory_ino;

// The directory the names were looked up in, open while the program holds
// it: flock on it keeps a second run out, fsync of it makes renames last,
// and its entries are read through it.
int directory_fd = -1;
struct stat held_directory;   // what it was when it was held
// The program has made, renamed or removed an entry since the names were
// settled: the listing's inodes no longer tell which name is which file.
bool moved_since_listing = false;

// The lookups belong to one directory: a change of directory drops them,
// and the hold on the old one.  Only the calls before the hold need this;
// the hold itself looks at the directory it opens.
void note_directory(const struct stat& st) {
    if (st.st_dev == directory_dev && st.st_ino == directory_ino) return;
    directory_dev = st.st_dev;
    directory_ino = st.st_ino;
    nresolved = 0;
    if (directory_fd >= 0) close(directory_fd);
    directory_fd = -1;
}

void check_directory() {
    struct stat st;
    if (stat(".", &st) == 0) note_directory(st);
}

Resolved* find(const char* given) {
    for (int i = 0; i < nresolved; ++i)
        if (strcmp(resolved[i].given, given) == 0) return &resolved[i];
    return nullptr;
}

// Every entry of the current directory, to see(name, inode, type): read
// through the held directory with getdents64 where the system has it
// (HAVE_GETDENTS64), which needs no memory of the C library's and no
// second open; else with readdir, whose type is not POSIX's and is taken
// as unknown.  False where the directory cannot be read to its end, with
// the reason in errno.
template <class See>
bool each_entry(See see) {
#if HAVE_GETDENTS64
    if (directory_fd >= 0) {
        alignas(struct dirent64) static char listing[32768];
        // A second read of the directory begins at its start again.
        static bool listed = false;
        if (listed && lseek(directory_fd, 0, SEEK_SET) != 0) return false;
        listed = true;
        for (;;) {
            const ssize_t n = getdents64(directory_fd, listing, sizeof listing);
            if (n < 0) return false;
            if (n == 0) return true;
            for (ssize_t at = 0; at < n;) {
                const struct dirent64* e = reinterpret_cast<const struct dirent64*>(listing + at);
                see(e->d_name, ino_t(e->d_ino), e->d_type);
                at += e->d_reclen;
            }
        }
    }
#endif
    DIR* dir = opendir(".");
    if (dir == nullptr) return false;
    for (;;) {
        errno = 0;
        const dirent* e = readdir(dir);
        if (e == nullptr) break;
        see(e->d_name, ino_t(e->d_ino), UNKNOWN_TYPE);
    }
    const int err = errno;
    closedir(dir);
    errno = err;
    return err == 0;
}

// One pass over the directory settles every name in names that is not yet
// settled; a name settled before keeps what was found then.  With
// new_case, the names that no entry answers to take the case of the first
// one found.  A directory that cannot be read to its end settles nothing,
// and every lookup is forgotten: false, with the reason in errno.
bool look_up(const char* const* names, int count, bool new_case) {
    Resolved* of[REMEMBERED];
    int n = 0;
    for (int i = 0; i < count && n < REMEMBERED; ++i) {
        Resolved* r = find(names[i]);
        if (r != nullptr) continue;
        if (nresolved == REMEMBERED) continue;
        r = &resolved[nresolved++];
        copy_name(r->given, names[i]);
        copy_name(r->actual, names[i]);
        r->entries = 0;
        r->ino = 0;
        r->type = UNKNOWN_TYPE;
        of[n++] = r;
    }
    if (n == 0) return true;
    bool exact[REMEMBERED] = {};
    const bool read = each_entry([&](const char* name, ino_t ino, unsigned char type) {
        for (int i = 0; i < n; ++i) {
            Resolved* r = of[i];
            if (!same_ignoring_case(name, r->given)) continue;
            ++r->entries;
            if (strcmp(name, r->given) == 0) {
                exact[i] = true;
                copy_name(r->actual, r->given);
            } else if (exact[i]) {
                continue;
            } else {
                copy_name(r->actual, name);
            }
            r->ino = ino;
            r->type = type;
        }
    });
    if (!read) {
        nresolved = 0;
        return false;
    }
    // Two other spellings and not the exact one: neither is the file.
    for (int i = 0; i < n; ++i)
        if (!exact[i] && of[i]->entries > 1) copy_name(of[i]->actual, of[i]->given);
    for (int i = 0; i < n; ++i) of[i]->known = of[i]->entries == 0 ? Known::Absent : Known::Nothing;
    if (!new_case) return true;
    NewCase spelt = NewCase::AsGiven;
    for (int i = 0; i < n && spelt == NewCase::AsGiven; ++i)
        if (of[i]->entries == 1) spelt = has_lower_case(of[i]->actual) ? NewCase::Lower : NewCase::Upper;
    for (int i = 0; i < n; ++i)
        if (of[i]->entries == 0) copy_in_case(of[i]->actual, of[i]->given, spelt);
    return true;
}

// The spelling on disk for a name of the program.
const char* resolve(const char* given) {
    if (strchr(given, '/') != nullptr) return given;
    if (directory_fd < 0) check_directory();
    if (Resolved* r = find(given)) return r->actual;
    look_up(&given, 1, false);  // a name left unsettled is used as given
    Resolved* r = find(given);
    return r != nullptr ? r->actual : given;
}

// What the program knows of the name's entry; Nothing for a name it did
// not settle.
Known known(const char* given) {
    const Resolved* r = strchr(given, '/') == nullptr ? find(given) : nullptr;
    return r != nullptr ? r->known : Known::Nothing;
}

// What the program's own call on a name leaves it knowing; a failure
// leaves it knowing nothing.
void now_known(const char* given, Known k) {
    moved_since_listing = true;
    if (Resolved* r = strchr(given, '/') == nullptr ? find(given) : nullptr) r->known = k;
}

// The program's user, asked once.  A plain global, not a function's static:
// a guarded static would bring the C++ runtime's guard functions, and with
// them its whole library, into a program that uses nothing else of it.
uid_t my_uid;
bool my_uid_asked = false;

uid_t me() {
    if (!my_uid_asked) {
        my_uid = geteuid();
        my_uid_asked = true;
    }
    return my_uid;
}

// A file is opened for reading without blocking (O_NONBLOCK), so that an
// open acts on nothing, and read as a regular file, which the flag does not
// change.
constexpr int READ_FLAGS = O_RDONLY;

// A new file is the program's own until it is complete; a file made anew
// otherwise gets what the user's umask leaves of read and write for all.
constexpr mode_t NEW_FILE_MODE = S_IRUSR | S_IWUSR;
constexpr mode_t DEFAULT_FILE_MODE = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
constexpr mode_t WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;

// What fchown says when the program may not give a file away.
bool may_not_give(int err) { return err == EPERM || err == EINVAL; }

// ---- Identity of files ----------------------------------------------

struct Identity {
    bool exists;
    dev_t dev;
    ino_t ino;
};

// The file behind a name: where a symbolic link leads, or the link itself
// when it leads nowhere.
Identity identity(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0 && lstat(path, &st) != 0) return Identity{false, 0, 0};
    return Identity{true, st.st_dev, st.st_ino};
}

bool same_entry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// ---- Whole calls ------------------------------------------------------

IoError open_file(const char* path, int flags, mode_t mode, FileHandle& handle) {
    int fd;
    do fd = open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return failure(path);
    handle = fd;
    return IO_OK;
}

// A name is looked at before it is opened, so that nothing is opened that
// would act on its open (a FIFO's writer, a device) or that a link's
// owner may not read: entry is the name's own entry, file what it leads
// to, which must be a regular file; trusted is false for a symbolic link
// that the program's user did not make and whose owner does not own the
// file.
IoError look_before_open(const char* path, struct stat& entry, struct stat& file, bool& trusted) {
    if (lstat(path, &entry) != 0) return failure(path);
    if (S_ISLNK(entry.st_mode)) {
        if (stat(path, &file) != 0) return failure(path);
    } else {
        file = entry;
    }
    if (!S_ISREG(file.st_mode)) return IO_ACCESS_DENIED;
    trusted = !S_ISLNK(entry.st_mode) || entry.st_uid == me() || entry.st_uid == file.st_uid;
    return IO_OK;
}

// Opens what look_before_open saw, without blocking, and keeps it only
// where it is still that: the file opened is the one looked at, and a link
// is the same link after the open (a name that was no link is opened
// without following one).
// The file that the last open for reading opened: its descriptor, the
// path it was opened by, and what lstat and fstat showed of it then; the
// look at an open file and the copy of its rights take these stats.
struct Opened {
    int fd = -1;
    const char* path = nullptr;
    struct stat entry, file;
};
Opened opened;

IoError open_looked_at(const char* path, const struct stat& entry, const struct stat& file, FileHandle& handle) {
    const bool link = S_ISLNK(entry.st_mode);
    FileHandle fd = -1;
    IoError e = open_file(path, READ_FLAGS | O_NONBLOCK | (link ? 0 : O_NOFOLLOW), 0, fd);
    if (e != IO_OK) return e;
    struct stat opened_file, after;
    IoError looked = IO_OK;
    if (fstat(fd, &opened_file) != 0) looked = dos_code(errno);
    else if (!same_entry(opened_file, file)) looked = IO_ACCESS_DENIED;
    else if (link && lstat(path, &after) != 0) looked = failure(path);
    else if (link && !same_entry(after, entry)) looked = IO_ACCESS_DENIED;
    if (looked != IO_OK) {
        close(fd);
        return looked;
    }
    opened.fd = fd;
    opened.path = path;
    opened.entry = link ? after : opened_file;
    opened.file = opened_file;
    handle = fd;
    return IO_OK;
}

// Whether the program may remove the name path from the current
// directory, as far as a sticky directory decides it: the directory as it
// was when it was held, or as it is now.
bool may_unlink(const char* path) {
    struct stat dir, st;
    if (directory_fd >= 0) dir = held_directory;
    else if (stat(".", &dir) != 0) return true;
    if (!(dir.st_mode & S_ISVTX)) return true;
    if (me() == 0 || dir.st_uid == me()) return true;
    return lstat(path, &st) != 0 || st.st_uid == me();
}

int sync_fd(int fd) {
    int r;
    do r = fsync(fd);
    while (r != 0 && errno == EINTR);
    return r != 0 && errno == EINVAL ? 0 : r;
}

}  // namespace

// ---- The directory and its names --------------------------------------

// Two runs at once in one directory would swap each other's files: the
// second is refused.  A file system without locks (ENOLCK, EINVAL) holds
// nothing, and the run goes on.
IoError sys_hold() {
    if (directory_fd >= 0) {
        check_directory();
        if (directory_fd >= 0) return IO_OK;
    }
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return dos_code(errno);
    IoError e = IO_OK;
    if (fstat(fd, &held_directory) != 0) e = dos_code(errno);
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EINVAL)
        e = errno == EWOULDBLOCK ? IO_SHARING_VIOLATION : dos_code(errno);
    if (e != IO_OK) {
        close(fd);
        return e;
    }
    note_directory(held_directory);
    directory_fd = fd;
    return IO_OK;
}

// An attribute that the file system cannot read (ENOTTY, EINVAL, ENOSYS)
// tells nothing: the run goes on.
IoError sys_removable() {
#if HAVE_LINUX_FS_H
    int flags = 0;
    if (directory_fd >= 0 && ioctl(directory_fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL))
        return IO_ACCESS_DENIED;
#endif
    return IO_OK;
}

IoError sys_resolve(const char* const* names, uint8_t count) {
    if (directory_fd < 0) check_directory();
    // What a lookup before found may have changed since: every name is
    // settled again, in the one pass whose counts are checked here.
    nresolved = 0;
    if (!look_up(names, count, true)) return dos_code(errno);
    for (uint8_t i = 0; i < count; ++i) {
        const Resolved* r = find(names[i]);
        if (r == nullptr) return IO_TOO_MANY_FILES;
        if (r->entries > 1) return IO_NAME_CLASH;
    }
    return IO_OK;
}

// Where nothing was moved since the names were settled and the listing
// told each entry's type, its inodes tell the files apart, with no look
// at a name: two entries of one inode are one file (a hard link), and
// only a symbolic link would lead elsewhere.  Otherwise each name is
// looked at, through a link.  An entry that a file is mounted on lists
// the inode beneath it; no rename moves such an entry anyway.
bool listed_apart(const char* const* names, uint8_t count) {
#if HAVE_GETDENTS64
    if (moved_since_listing) return false;
    for (uint8_t i = 0; i < count; ++i) {
        const Resolved* r = find(names[i]);
        if (r == nullptr || r->entries > 1) return false;
        if (r->entries == 1 && (r->type == DT_LNK || r->type == DT_UNKNOWN)) return false;
    }
    return true;
#else
    (void)names;
    (void)count;
    return false;
#endif
}

IoError sys_distinct(const char* const* names, uint8_t count) {
    if (listed_apart(names, count)) {
        for (uint8_t i = 0; i < count; ++i)
            for (uint8_t k = 0; k < i; ++k) {
                const Resolved *a = find(names[i]), *b = find(names[k]);
                if (a->entries == 1 && b->entries == 1 && a->ino == b->ino) return IO_NAME_CLASH;
            }
        return IO_OK;
    }
    Identity id[REMEMBERED];
    for (uint8_t i = 0; i < count && i < REMEMBERED; ++i) {
        id[i] = known(names[i]) == Known::Absent ? Identity{false, 0, 0} : identity(resolve(names[i]));
        for (uint8_t k = 0; k < i; ++k)
            if (id[i].exists && id[k].exists && id[i].dev == id[k].dev && id[i].ino == id[k].ino)
                return IO_NAME_CLASH;
    }
    return IO_OK;
}

namespace {

Entry entry_of(const struct stat& st) {
    Entry entry = {EntryKind::File, st.st_uid == me(), st.st_nlink == 1, st.st_size == 0};
    if (S_ISLNK(st.st_mode)) entry.kind = EntryKind::Link;
    else if (!S_ISREG(st.st_mode)) entry.kind = EntryKind::Other;
    else if ((st.st_mode & WRITE_BITS) == 0) entry.kind = EntryKind::ReadOnlyFile;
    return entry;
}

constexpr Entry NO_ENTRY = {EntryKind::None, true, true, true};

// The entry of path, into st; false with entry NO_ENTRY where there is
// none, and a failure of the look itself in e.
bool look_at(const char* path, struct stat& st, IoError& e) {
    e = IO_OK;
    if (lstat(path, &st) == 0) return true;
    if (errno != ENOENT) e = failure(path);
    return false;
}

FileStamp::Seen seen(const struct stat& st) {
    return FileStamp::Seen{uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size), int64_t(st.st_ctim.tv_sec),
                           uint32_t(st.st_ctim.tv_nsec)};
}

bool same_seen(const FileStamp::Seen& a, const FileStamp::Seen& b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.ctime_sec == b.ctime_sec &&
           a.ctime_nsec == b.ctime_nsec;
}

}  // namespace

// What a look showed of a name's entry, for a delete that follows.
void note_seen(const char* name, const Entry& entry) {
    if (entry.kind == EntryKind::File || entry.kind == EntryKind::ReadOnlyFile || entry.kind == EntryKind::Link)
        if (Resolved* r = strchr(name, '/') == nullptr ? find(name) : nullptr) r->known = Known::Plain;
}

IoError sys_entry(const char* name, Entry& entry) {
    struct stat st;
    IoError e = IO_OK;
    entry = known(name) != Known::Absent && look_at(resolve(name), st, e) ? entry_of(st) : NO_ENTRY;
    note_seen(name, entry);
    return e;
}

// A link that leads nowhere is its own file.
IoError sys_look(const char* name, Entry& entry, FileStamp& stamp) {
    const char* path = resolve(name);
    struct stat st;
    IoError e = IO_OK;
    stamp = FileStamp{};
    if (known(name) == Known::Absent || !look_at(path, st, e)) {
        entry = NO_ENTRY;
        return e;
    }
    entry = entry_of(st);
    note_seen(name, entry);
    stamp.exists = true;
    stamp.entry = stamp.file = seen(st);
    struct stat target;
    if (S_ISLNK(st.st_mode) && stat(path, &target) == 0) stamp.file = seen(target);
    return IO_OK;
}

// The stats of the open that gave the handle, where it was the last.
IoError sys_look_open(const char* name, FileHandle handle, FileStamp& stamp) {
    const char* path = resolve(name);
    struct stat st, file;
    IoError e;
    stamp = FileStamp{};
    if (handle == opened.fd && path == opened.path) {
        st = opened.entry;
        file = opened.file;
    } else {
        if (!look_at(path, st, e)) return e != IO_OK ? e : IO_FILE_NOT_FOUND;
        if (fstat(handle, &file) != 0) return dos_code(errno);
    }
    stamp.exists = true;
    stamp.entry = seen(st);
    stamp.file = seen(file);
    return IO_OK;
}

IoError sys_unchanged(const char* name, const FileStamp& stamp) {
    const char* path = resolve(name);
    struct stat st, target;
    IoError e;
    bool same;
    if (!look_at(path, st, e)) same = e == IO_OK && !stamp.exists;
    else if (!stamp.exists || !same_seen(seen(st), stamp.entry)) same = false;
    else if (!S_ISLNK(st.st_mode)) same = same_seen(seen(st), stamp.file);
    else if (stat(path, &target) == 0) same = same_seen(seen(target), stamp.file);
    else same = same_seen(seen(st), stamp.file);
    if (e != IO_OK) return e;
    return same ? IO_OK : IO_ACCESS_DENIED;
}

bool sys_same_file(const char* a, const char* b) {
    if (known(a) == Known::Absent || known(b) == Known::Absent) return false;
    struct stat x, y;
    return lstat(resolve(a), &x) == 0 && lstat(resolve(b), &y) == 0 && same_entry(x, y);
}

// ---- Files --------------------------------------------------------------

namespace {

// The file of a name opened for reading, without blocking, where it may
// be; a link that may not be followed is never opened: IO_ACCESS_DENIED,
// and refused set.
IoError open_for_reading(const char* name, FileHandle& fd, bool& refused) {
    const char* path = resolve(name);
    struct stat entry, file;
    bool trusted = false;
    IoError e = look_before_open(path, entry, file, trusted);
    if (e != IO_OK) return e;
    refused = !trusted;
    return refused ? IO_ACCESS_DENIED : open_looked_at(path, entry, file, fd);
}

}  // namespace

// A link that may not be followed is a file that is there, which the open
// for reading then refuses.
IoError sys_probe(const char* name) {
    FileHandle fd = -1;
    bool refused = false;
    IoError e = open_for_reading(name, fd, refused);
    if (e == IO_OK) sys_close(fd);
    return refused ? IO_OK : e;
}

// O_NONBLOCK stays: on a regular file it changes nothing for reads.
IoError sys_open_read(const char* name, FileHandle& handle) {
    FileHandle fd = -1;
    bool refused = false;
    IoError e = open_for_reading(name, fd, refused);
    if (e != IO_OK) return e;
    handle = fd;
    return IO_OK;
}

IoError sys_create(const char* name, FileHandle& handle) {
    IoError e = open_file(resolve(name), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, NEW_FILE_MODE, handle);
    now_known(name, e == IO_OK ? Known::Plain : Known::Nothing);
    return e;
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

IoError sys_commit(FileHandle handle) { return sync_fd(handle) == 0 ? IO_OK : dos_code(errno); }

IoError sys_close(FileHandle handle) {
    if (handle == opened.fd) opened = Opened{};
    // Linux has closed the descriptor even when close reports EINTR.
    if (close(handle) != 0 && errno != EINTR) return dos_code(errno);
    return IO_OK;
}

// Owner and group first, since a change of owner may clear mode bits;
// only the permission bits are taken, never set-id bits.  Giving a file
// away needs privilege (EPERM without it; EINVAL where the owner has no
// number in a user namespace): where the program cannot, the file stays
// its own, and where the group cannot be given either, that other group
// gets no more rights than everyone has, so that no one reads it who could
// not read the old one.
IoError sys_copy_access(FileHandle from, FileHandle to) {
    struct stat st = opened.file;
    if (from != opened.fd && fstat(from, &st) != 0) return dos_code(errno);
    gid_t group = st.st_gid;
    if (fchown(to, st.st_uid, st.st_gid) != 0) {
        if (!may_not_give(errno)) return dos_code(errno);
        if (fchown(to, uid_t(-1), st.st_gid) != 0) {
            if (!may_not_give(errno)) return dos_code(errno);
            // The group stays the one the new file was made in.
            struct stat now;
            if (fstat(to, &now) != 0) return dos_code(errno);
            group = now.st_gid;
        }
    }
    mode_t mode = st.st_mode & 0777;
    // Another group gets no more than everyone else.
    if (group != st.st_gid) mode &= ~mode_t(S_IRWXG) | mode_t((mode & S_IRWXO) << 3);
    if (fchmod(to, mode) != 0) return dos_code(errno);
    return IO_OK;
}

IoError sys_default_access(FileHandle handle) {
    mode_t mask = umask(0);
    umask(mask);
    return fchmod(handle, DEFAULT_FILE_MODE & ~mask) == 0 ? IO_OK : dos_code(errno);
}

// ---- Entries --------------------------------------------------------------

namespace {

IoError rename_entry(const char* path, const char* target) {
    // A name that is taken fails with EEXIST, which is 5.
#if HAVE_RENAMEAT2
    if (renameat2(AT_FDCWD, path, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return IO_OK;
    if (errno != EINVAL && errno != ENOSYS) return failure(path);
#endif
    // In a sticky directory only the owner of a file or of the directory
    // (or root) may take a name from it: the old name of a new link could
    // then not be removed, and the link would stay as a second name.
    if (!may_unlink(path)) return IO_ACCESS_DENIED;
    // A new link cannot replace anything either; flag 0: a symbolic link
    // is linked as itself.
    if (linkat(AT_FDCWD, path, AT_FDCWD, target, 0) != 0) {
        // A file that may not be linked (Linux's protected hard links keep
        // a user from linking a file of another; some file systems have no
        // hard links; a file mounted on its name is on a device of its own):
        // a plain rename, which would replace, once the new name is seen
        // free.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EXDEV) return failure(path);
        struct stat st;
        if (lstat(target, &st) == 0) return IO_ACCESS_DENIED;
        return rename(path, target) == 0 ? IO_OK : failure(path);
    }
    if (unlink(path) != 0) {
        int err = errno;
        unlink(target);
        return dos_code(err);
    }
    return IO_OK;
}

}  // namespace

// The new name holds what the old one did: an entry of the program's own
// where the old one was, else one to look at again.
IoError sys_rename(const char* from, const char* to) {
    const Known moved = known(from) == Known::Plain ? Known::Plain : Known::Nothing;
    IoError e = rename_entry(resolve(from), resolve(to));
    now_known(from, e == IO_OK ? Known::Absent : Known::Nothing);
    now_known(to, e == IO_OK ? moved : Known::Nothing);
    return e;
}

// An entry that the program made itself, or saw to be a file or a link at
// its last look, is removed without another look.
IoError sys_delete(const char* name) {
    const char* path = resolve(name);
    if (known(name) != Known::Plain) {
        struct stat st;
        if (lstat(path, &st) != 0) return failure(path);
        if (!(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return IO_ACCESS_DENIED;
    }
    IoError e = unlink(path) == 0 ? IO_OK : failure(path);
    now_known(name, e == IO_OK ? Known::Absent : Known::Nothing);
    return e;
}

IoError sys_sync_directory() {
    if (directory_fd >= 0) return sync_fd(directory_fd) == 0 ? IO_OK : dos_code(errno);
    int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return dos_code(errno);
    int r = sync_fd(fd);
    int err = errno;
    close(fd);
    return r == 0 ? IO_OK : dos_code(err);
}

// ---- Room for renames back ------------------------------------------------

namespace {

// Beside the name given, in its spelling: over a hundred characters for
// the installer's marker, whose entry (ext4: 8 bytes and the name, in
// 4-byte steps) holds the room of six entries of its eleven-character
// names.  A file system that takes no name so long keeps no room.
constexpr char ROOM_SUFFIX[] =
    ".room-that-install-keeps-free-while-it-swaps-the-files-so-that-a-swap-cut-short-on-a-full-disk-can-be-taken-back";
constexpr unsigned EXT4_ENTRY_HEAD = 8, ELEVEN_CHARACTER_ENTRY = 20, MARKER_CHARACTERS = 11;
static_assert(EXT4_ENTRY_HEAD + MARKER_CHARACTERS + sizeof ROOM_SUFFIX - 1 >= 6 * ELEVEN_CHARACTER_ENTRY,
              "room for six entries of eleven-character names");

void room_path(char (&path)[NAME_SIZE], const char* name) {
    copy_name(path, resolve(name));
    size_t n = strlen(path);
    if (n + sizeof ROOM_SUFFIX <= NAME_SIZE) memcpy(path + n, ROOM_SUFFIX, sizeof ROOM_SUFFIX);
}

}  // namespace

IoError sys_keep_room(const char* name) {
    char path[NAME_SIZE];
    room_path(path, name);
    constexpr int FLAGS = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    int fd = open(path, FLAGS, NEW_FILE_MODE);
    // One that a run cut short left is made anew.
    if (fd < 0 && errno == EEXIST && unlink(path) == 0) fd = open(path, FLAGS, NEW_FILE_MODE);
    if (fd < 0) return errno == ENAMETOOLONG || errno == EINVAL ? IO_OK : failure(path);
    return sys_close(fd);
}

bool sys_give_room(const char* name) {
    char path[NAME_SIZE];
    room_path(path, name);
    return unlink(path) == 0;
}
