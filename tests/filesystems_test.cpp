// The installer on real file systems, where the kernel itself refuses a
// step: a loop-mounted ext4 filled to every size from nothing free to
// enough, tmpfs with too few inodes, immutable files, a configuration
// bind-mounted into place as a container does it, and a sticky directory
// used by another user.  Each case runs the real installer twice: first
// with the cause, when it must end with its code and leave every entry of
// the game directory as it was (kind, inode, mode, owner, link target and
// bytes, and no entry more or less); then, once the cause is removed, a
// clean run ends with 0, with the original in NET-CNF.BAK and the right
// conversion in NETHACK.CNF.  A case whose first run ends with 0 must have
// installed as well.
//
// Every mount is made in a mount namespace of the test process's own, with
// no propagation to the one it came from: no one else sees it, and it ends
// with the process at the latest.  This needs root; without it every case
// is skipped, except under CI, where the suite runs as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "expected_files.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/gamedir.h"
#include "support/run.h"
#include "support/skip.h"

namespace {

// ---- The game directory ---------------------------------------------------

// A configuration of a few KiB, so that its conversion takes several
// blocks of the file system; and that conversion.
struct Configuration {
    std::string bytes, converted;
};

Configuration make_configuration() {
    enum { PLAYERS = 150 };
    Configuration c;
    std::vector<std::string> kept = {"# the players' options"};
    c.bytes = kept[0] + "\r\nGRAPHICS=1 2 3\r\n";
    for (int i = 0; i < PLAYERS; ++i) {
        kept.push_back("OPTIONS=name:player" + std::to_string(i) + ",time");
        c.bytes += kept.back() + "\r\n";
    }
    kept.insert(kept.end(), {"OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"});
    c.converted = expected::converted(kept);
    return c;
}

const Configuration CONFIG = make_configuration();
const char OLDER_BACKUP[] = "an older backup\r\n";
const char OLD_LAUNCHER[] = "an old launcher\r\n";

const int ACCESS_DENIED = 5;
const int DISK_FULL = 101;

// What a game directory holds before the run.
struct GameFiles {
    const char* what;
    bool older_files;   // an older NET-CNF.BAK and an old NH.BAT beside NETHACK.CNF
};

void PrintTo(const GameFiles& s, std::ostream* os) { *os << s.what; }

const GameFiles GAME_FILES[] = {
    {"NETHACK.CNF alone", false},
    {"NETHACK.CNF beside an older backup and an old launcher", true},
};

void fill_game(const std::string& dir, const GameFiles& s) {
    write_file(dir + "/NETHACK.CNF", CONFIG.bytes);
    if (!s.older_files) return;
    write_file(dir + "/NET-CNF.BAK", OLDER_BACKUP);
    write_file(dir + "/NH.BAT", OLD_LAUNCHER);
}

// ---- Commands and mounts ----------------------------------------------------

// A command of the set-up, which must succeed.
testing::AssertionResult command(const std::vector<std::string>& argv) {
    RunOptions o;
    o.args.assign(argv.begin() + 1, argv.end());
    o.stdin_closed = true;
    RunResult r = run_detached(argv[0], o);
    if (r.status == 0) return testing::AssertionSuccess();
    std::string line;
    for (const std::string& a : argv) line += a + " ";
    return testing::AssertionFailure() << line << "ended with " << r.status << ": " << r.out << r.err;
}

// The process's own mounts from here on, seen by its children and by no
// one else.  The reason it cannot be had, or empty.
std::string private_mounts() {
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mount --make-rprivate /: ") + strerror(errno);
    return {};
}

// A mount, taken away again when the case ends, in whatever state.
class Mounted {
public:
    Mounted() = default;
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    ~Mounted() { unmount(); }

    testing::AssertionResult mount(const std::vector<std::string>& argv, const std::string& at) {
        unmount();
        testing::AssertionResult r = command(argv);
        if (r) at_ = at;
        return r;
    }
    void unmount() {
        if (!at_.empty()) umount2(at_.c_str(), MNT_DETACH);
        at_.clear();
    }

private:
    std::string at_;
};

// The statvfs counts of the file system that holds path.
struct statvfs fs_counts(const std::string& path) {
    struct statvfs st = {};
    EXPECT_EQ(statvfs(path.c_str(), &st), 0) << path << ": " << strerror(errno);
    return st;
}

// All that was written on the file system of path is on the disk and its
// freed blocks can be had again (ext4 takes them back at the journal's
// commit).
void sync_fs(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(syncfs(fd), 0) << strerror(errno);
    close(fd);
}

// ---- The installer ----------------------------------------------------------

const uid_t NOBODY = 65534;
const gid_t NOGROUP = 65534;
const char TIME_LIMIT_SECONDS[] = "20";

struct Runner {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<std::string> env = {};   // added to the installer's environment
};

// The installer in dir, answering Y, killed if it hangs; through setpriv
// where another user runs it.
RunResult install(const std::string& dir, Runner as = {}) {
    RunOptions o;
    o.cwd = dir;
    o.input = "y";
    o.args = {"-s", "KILL", TIME_LIMIT_SECONDS};
    if (as.uid != geteuid())
        o.args.insert(o.args.end(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(as.uid),
                                     "--regid=" + std::to_string(as.gid), "--clear-groups", "--"});
    o.args.push_back(INSTALL_BIN);
    o.env = as.env;
    return run_detached("/usr/bin/timeout", o);
}

// The first run, made with the cause there: it ends with want, or with 0
// having installed; a run that fails changes nothing, and once the cause
// is removed a clean run installs.  The first run's status.
int expect_fails_unchanged_then_installs(const std::string& dir, int want, const std::function<void()>& remove_cause,
                                         Runner as = {}) {
    const std::vector<std::string> before = gamedir::snapshot(dir);
    const std::optional<std::string> original = gamedir::content(dir, "nethack.cnf");
    RunResult r = install(dir, as);
    if (r.status == 0) {
        gamedir::expect_installed(dir, CONFIG.bytes, CONFIG.converted);
        return 0;
    }
    EXPECT_EQ(r.status, want) << r.out << r.err;
    EXPECT_EQ(r.err.find("Instalation complete."), std::string::npos);
    EXPECT_EQ(gamedir::snapshot(dir), before) << "a run that fails changes nothing in the directory";
    remove_cause();
    RunResult clean = install(dir, as);
    EXPECT_EQ(clean.status, 0) << "once the cause is removed: " << clean.out << clean.err;
    gamedir::expect_installed(dir, CONFIG.bytes, CONFIG.converted);
    EXPECT_EQ(original, CONFIG.bytes) << "the case began with the configuration in place";
    return r.status;
}

// ---- The fixture ---------------------------------------------------------------

class RealFileSystems : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) SKIP_OR_FAIL_UNDER_CI("only root mounts file systems and sets attributes");
        std::string why = private_mounts();
        if (!why.empty()) SKIP_OR_FAIL_UNDER_CI("no mount namespace of its own: " + why);
    }

    TempDir scratch_;
};

// ---- ext4, full ------------------------------------------------------------------

// A small ext4 of 1 KiB blocks with no blocks kept for root, made in an
// image file and loop-mounted.
const char IMAGE_SIZE[] = "4M";
const long BLOCK = 1024;

testing::AssertionResult make_ext4(const TempDir& scratch, Mounted& m) {
    const std::string image = scratch / "ext4.img", at = scratch / "mnt";
    mkdir(at.c_str(), 0755);
    testing::AssertionResult made = command({"truncate", "-s", IMAGE_SIZE, image});
    if (made) made = command({"mkfs.ext4", "-q", "-F", "-b", std::to_string(BLOCK), "-m", "0", image});
    if (made) made = m.mount({"mount", "-o", "loop", image, at}, at);
    return made;
}

// The game directory's one block is filled with padding entries, names of
// four letters, each taking the least room an ext4 entry takes (8 bytes
// and the name, in 4s), up to some short of full: from none, where the
// first temporary already needs the directory to grow, to enough room for
// every name the run makes (the three temporaries take 56 bytes, the room
// kept for taking the swap back 124, and the renames' new names up to 36
// more while the old names are still there).  On the way the room runs out
// at a temporary, at the room kept, at the marker or at one of the renames,
// which then needs the directory's growth: two new blocks, as it becomes an
// indexed one; and where a rename forth fails so, a rename back may find no
// room either, but for the room kept.
const long PAD_ENTRY = 12;
const int ROOM_FOR_EVERY_NAME = 20;   // padding entries left out: 240 bytes or more

std::string pad_name(int i) {
    char name[16];
    snprintf(name, sizeof name, "P%03d", i);
    return name;
}

long dir_size(const std::string& dir) {
    struct stat st = {};
    EXPECT_EQ(stat(dir.c_str(), &st), 0) << dir;
    return long(st.st_size);
}

// How many padding entries a directory holding the set-up's files takes in
// its one block.
int pads_in_a_block(const std::string& probe, const GameFiles& s) {
    mkdir(probe.c_str(), 0755);
    fill_game(probe, s);
    int pads = 0;
    while (dir_size(probe) == BLOCK && pads < int(BLOCK / PAD_ENTRY)) write_file(probe + "/" + pad_name(pads++), "");
    std::filesystem::remove_all(probe);
    return pads - 1;
}

// Filler files at the top of the file system take all but free blocks of
// what the installer may have: one large file, whose extent tree takes
// blocks of its own, leaves a few more; then files of one block each, in
// their inodes' own extent room, take the rest one block at a time.  The
// blocks left free, as statvfs says.
const long FILLER_SLACK = 8;

std::string small_filler(const std::string& mount_point, int i) { return mount_point + "/FILLER." + std::to_string(i); }

long fill_to(const std::string& mount_point, long free) {
    sync_fs(mount_point);
    const long available = long(fs_counts(mount_point).f_bavail);
    int fd = open((mount_point + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << strerror(errno);
    const std::string block(BLOCK, '\xF6');
    for (long n = 0; n < available - free - FILLER_SLACK; ++n) EXPECT_EQ(write(fd, block.data(), BLOCK), BLOCK);
    EXPECT_EQ(fsync(fd), 0) << strerror(errno);
    close(fd);
    sync_fs(mount_point);
    for (int i = 0; long(fs_counts(mount_point).f_bavail) > free && i < 2 * FILLER_SLACK; ++i) {
        write_file(small_filler(mount_point, i), block);
        sync_fs(mount_point);
    }
    return long(fs_counts(mount_point).f_bavail);
}

void remove_fillers(const std::string& mount_point) {
    unlink((mount_point + "/FILLER").c_str());
    for (int i = 0; i < 2 * FILLER_SLACK; ++i) unlink(small_filler(mount_point, i).c_str());
    sync_fs(mount_point);
}

class Ext4Full : public RealFileSystems, public testing::WithParamInterface<std::tuple<GameFiles, int>> {};

// The free space is stepped a block at a time from none up to where the
// first run installs, through every point at which the run needs space: the
// new configuration's blocks, the new launcher's, and the directory's
// growth for the temporaries, the marker or a rename.
TEST_P(Ext4Full, AtEveryFreeSizeTheRunFailsWithoutAChangeOrInstalls) {
    const GameFiles& setup = std::get<0>(GetParam());
    const int pads_left_out = std::get<1>(GetParam());
    Mounted ext4;
    ASSERT_TRUE(make_ext4(scratch_, ext4));
    const std::string top = scratch_ / "mnt", game = top + "/game";
    const int pads = pads_in_a_block(top + "/probe", setup) - pads_left_out;
    ASSERT_GE(pads, 0);
    const long MOST_FREE = 64;
    std::ostringstream seen;
    long free = 0;
    for (; free <= MOST_FREE; ++free) {
        ASSERT_EQ(mkdir(game.c_str(), 0755), 0) << strerror(errno);
        fill_game(game, setup);
        for (int i = 0; i < pads; ++i) write_file(game + "/" + pad_name(i), "");
        ASSERT_EQ(dir_size(game), BLOCK) << "the game directory is one block";
        const long left = fill_to(top, free);
        ASSERT_EQ(left, free) << "the filler leaves " << free << " blocks";
        SCOPED_TRACE(std::to_string(free) + " blocks free");
        const int status = expect_fails_unchanged_then_installs(game, DISK_FULL, [&] { remove_fillers(top); });
        seen << free << ": " << status << "  ";
        if (free == 0) {
            EXPECT_NE(status, 0) << "with no block free the run must fail";
        }
        remove_fillers(top);
        std::filesystem::remove_all(game);
        if (status == 0 || HasFatalFailure()) break;
    }
    EXPECT_LE(free, MOST_FREE) << "never enough: " << seen.str();
    std::cout << "free blocks: first run's status  " << seen.str() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Steps, Ext4Full,
                         testing::Combine(testing::ValuesIn(GAME_FILES), testing::Range(0, ROOM_FOR_EVERY_NAME + 1)),
                         [](const testing::TestParamInfo<std::tuple<GameFiles, int>>& info) {
                             return case_name(std::string(std::get<0>(info.param).what) + " in a directory block " +
                                              std::to_string(std::get<1>(info.param)) + " entries short of full");
                         });

// ---- tmpfs, too few inodes ----------------------------------------------------------

const int PLENTY_OF_INODES = 64;

class TmpfsInodes : public RealFileSystems, public testing::WithParamInterface<GameFiles> {};

// A tmpfs as the game directory, made with every inode its files take and
// a few more, stepped from none up to where the first run installs: the
// new configuration, the new launcher and the marker each need one.
// Removing the cause is a remount with plenty.
TEST_P(TmpfsInodes, AtEveryInodeCountTheRunFailsWithoutAChangeOrInstalls) {
    const GameFiles& setup = GetParam();
    const std::string game = scratch_ / "game";
    ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
    Mounted tmpfs;
    const std::string plenty = "nr_inodes=" + std::to_string(PLENTY_OF_INODES);
    const int MOST_FREE = 8;
    std::ostringstream seen;
    int free = 0;
    for (; free <= MOST_FREE; ++free) {
        ASSERT_TRUE(tmpfs.mount({"mount", "-t", "tmpfs", "-o", "mode=0755," + plenty, "tmpfs", game}, game));
        fill_game(game, setup);
        const struct statvfs counts = fs_counts(game);
        const unsigned long used = counts.f_files - counts.f_ffree;
        ASSERT_TRUE(command({"mount", "-o", "remount,nr_inodes=" + std::to_string(used + free), game}));
        ASSERT_EQ(fs_counts(game).f_ffree, (unsigned long)(free));
        SCOPED_TRACE(std::to_string(free) + " inodes free");
        const int status = expect_fails_unchanged_then_installs(
            game, DISK_FULL, [&] { ASSERT_TRUE(command({"mount", "-o", "remount," + plenty, game})); });
        seen << free << ": " << status << "  ";
        if (free == 0) {
            EXPECT_NE(status, 0) << "with no inode free the run must fail";
        }
        tmpfs.unmount();
        if (status == 0 || HasFatalFailure()) break;
    }
    EXPECT_LE(free, MOST_FREE) << "never enough: " << seen.str();
    std::cout << "free inodes: first run's status  " << seen.str() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Steps, TmpfsInodes, testing::ValuesIn(GAME_FILES), CaseNamed<&GameFiles::what>());

// ---- Files the kernel will not move -------------------------------------------------

// Where a case's game directory is, as it is made.
struct Place {
    std::string game;      // the game directory
    std::string outside;   // a folder beside it, for files outside
};

// The configuration is made first, then the older files the case names,
// then its cause.
struct Refusal {
    const char* what;
    bool on_ext4;   // chattr needs a file system with attributes: tmpfs has none
    bool older_backup, old_launcher;
    std::function<void(const Place&)> cause, remove_cause;
    Runner runner = {};
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

void config(const Place& p) { write_file(p.game + "/NETHACK.CNF", CONFIG.bytes); }

std::function<void(const Place&)> chattr(const char* flag, const char* name) {
    return [=](const Place& p) { ASSERT_TRUE(command({"chattr", flag, p.game + "/" + name})); };
}

// A container runtime puts a host file in place by mounting it on an empty
// file of that name.  The user who removes the cause takes the mount away
// and copies the configuration in.
void bind_mounted_config(const Place& p) {
    write_file(p.outside + "/NETHACK.CNF", CONFIG.bytes);
    write_file(p.game + "/NETHACK.CNF", "");
    ASSERT_TRUE(command({"mount", "--bind", p.outside + "/NETHACK.CNF", p.game + "/NETHACK.CNF"}));
}
void unbind_config(const Place& p) {
    ASSERT_EQ(umount2((p.game + "/NETHACK.CNF").c_str(), 0), 0) << strerror(errno);
    config(p);
}

// A directory that everyone may write in, but where only an entry's owner
// moves it: root's readable configuration, and the runner's own older
// backup.  The cause removed: the directory loses its sticky bit.
const mode_t STICKY_FOR_ALL = 01777, WRITABLE_FOR_ALL = 0777;
void sticky_directory(const Place& p) {
    ASSERT_EQ(chmod((p.game + "/NETHACK.CNF").c_str(), 0644), 0);
    ASSERT_EQ(chown((p.game + "/NET-CNF.BAK").c_str(), NOBODY, NOGROUP), 0);
    ASSERT_EQ(chmod(p.game.c_str(), STICKY_FOR_ALL), 0);
}
void not_sticky(const Place& p) { ASSERT_EQ(chmod(p.game.c_str(), WRITABLE_FOR_ALL), 0); }

// The same directory with the runner's own configuration beside another
// user's older backup that everyone may write, so that the runner may link
// it (protected hard links allow it) but not remove it.  On a file system
// that does not take RENAME_NOREPLACE (NFS, many FUSE file systems), which
// the fault shim stands in for, a rename is a link and then an unlink of
// the old name: here the link is made, and neither name can be removed
// again.
const uid_t SOMEONE = 65533;
const std::vector<std::string> NO_NOREPLACE = {"LD_PRELOAD=" FAULTSHIM_LIB, "FAULT_NOREPLACE=1"};
void others_writable_backup_in_sticky_directory(const Place& p) {
    ASSERT_EQ(chown((p.game + "/NETHACK.CNF").c_str(), NOBODY, NOGROUP), 0);
    ASSERT_EQ(chown((p.game + "/NET-CNF.BAK").c_str(), SOMEONE, SOMEONE), 0);
    ASSERT_EQ(chmod((p.game + "/NET-CNF.BAK").c_str(), 0666), 0);
    ASSERT_EQ(chmod(p.game.c_str(), STICKY_FOR_ALL), 0);
}

const Refusal REFUSALS[] = {
    {"an immutable NETHACK.CNF beside an older backup", true, true, false, chattr("+i", "NETHACK.CNF"),
     chattr("-i", "NETHACK.CNF")},
    {"an immutable NETHACK.CNF beside an older backup and an old launcher", true, true, true,
     chattr("+i", "NETHACK.CNF"), chattr("-i", "NETHACK.CNF")},
    {"an immutable older backup", true, true, false, chattr("+i", "NET-CNF.BAK"), chattr("-i", "NET-CNF.BAK")},
    {"an immutable old launcher beside an older backup", true, true, true, chattr("+i", "NH.BAT"),
     chattr("-i", "NH.BAT")},
    {"an immutable old launcher alone", true, false, true, chattr("+i", "NH.BAT"), chattr("-i", "NH.BAT")},
    {"NETHACK.CNF bind-mounted from a file elsewhere, beside an older backup", false, true, false,
     bind_mounted_config, unbind_config},
    {"NETHACK.CNF bind-mounted from a file elsewhere, beside an older backup and an old launcher", false, true, true,
     bind_mounted_config, unbind_config},
    {"a sticky directory with root's configuration and the runner's older backup, run by that user", false, true,
     false, sticky_directory, not_sticky, Runner{NOBODY, NOGROUP}},
    {"a sticky directory with another user's older backup that the runner may write, on a file system without "
     "RENAME_NOREPLACE",
     false, true, false, others_writable_backup_in_sticky_directory, not_sticky, Runner{NOBODY, NOGROUP, NO_NOREPLACE}},
};

class KernelRefusals : public RealFileSystems, public testing::WithParamInterface<Refusal> {};

// The kernel refuses one rename of the swap (EPERM for an immutable file,
// EBUSY for a mount point, EPERM or EACCES for another's file in a sticky
// directory): the run ends with 5 and has taken back every rename before
// it.  Nothing outside the directory changes.
TEST_P(KernelRefusals, StopWith5WithoutAChangeAndTheRunAfterInstalls) {
    const Refusal& c = GetParam();
    Mounted ext4;
    const std::string top = c.on_ext4 ? scratch_ / "mnt" : scratch_.path();
    if (c.on_ext4) {
        ASSERT_TRUE(make_ext4(scratch_, ext4));
    }
    // Another runner must reach the game directory.
    ASSERT_EQ(chmod(top.c_str(), 0755), 0);
    const Place p = {top + "/game", top + "/outside"};
    ASSERT_EQ(mkdir(p.game.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(p.outside.c_str(), 0755), 0);
    // Whatever the case ends in, no bind mount keeps the scratch folder.
    struct Unbind {
        const Place& p;
        ~Unbind() { umount2((p.game + "/NETHACK.CNF").c_str(), MNT_DETACH); }
    } unbind{p};
    config(p);
    if (c.older_backup) write_file(p.game + "/NET-CNF.BAK", OLDER_BACKUP);
    if (c.old_launcher) write_file(p.game + "/NH.BAT", OLD_LAUNCHER);
    c.cause(p);
    if (HasFatalFailure()) return;
    const std::vector<std::string> outside_before = gamedir::snapshot(p.outside);
    const int status = expect_fails_unchanged_then_installs(p.game, ACCESS_DENIED, [&] { c.remove_cause(p); }, c.runner);
    EXPECT_EQ(status, ACCESS_DENIED) << "the kernel refuses a rename of the swap";
    EXPECT_EQ(gamedir::snapshot(p.outside), outside_before) << "nothing outside the directory changes";
}

INSTANTIATE_TEST_SUITE_P(Cases, KernelRefusals, testing::ValuesIn(REFUSALS), CaseNamed<&Refusal::what>());

// A directory that takes new entries but lets none go (chattr +a): the
// run finds it before it makes anything there, and stops with 5.  A
// layer built without Linux's attributes cannot see it beforehand: there
// the rename that it refuses stops the run, which leaves what the README
// says (the marker, the room kept, the new files under their temporary
// names, and a second name of the file whose rename, a link and an
// unlink, was refused); either way the run after it, once the attribute
// is cleared, installs.
TEST_F(RealFileSystems, AnAppendOnlyDirectoryIsRefusedBeforeAnythingIsMade) {
    Mounted ext4;
    ASSERT_TRUE(make_ext4(scratch_, ext4));
    const std::string game = scratch_ / "mnt/game";
    ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
    write_file(game + "/NETHACK.CNF", CONFIG.bytes);
    write_file(game + "/NH.BAT", OLD_LAUNCHER);
    ASSERT_TRUE(command({"chattr", "+a", game}));
    const std::vector<std::string> before = gamedir::snapshot(game);
    RunResult r = install(game);
    EXPECT_EQ(r.status, ACCESS_DENIED) << r.out << r.err;
    std::vector<std::string> left;
    for (const std::string& name : list_dir(game))
        if (name != "NETHACK.CNF" && name != "NH.BAT") left.push_back(name.substr(0, name.find(".room")));
    if (HAVE_LINUX_FS_H) {
        EXPECT_EQ(gamedir::snapshot(game), before) << "nothing is made";
    } else {
        // The first rename, a link and then an unlink of the old name,
        // leaves NH.OLD as a second name of the old launcher.
        EXPECT_EQ(left, (std::vector<std::string>{"INSTALL.SWP", "INSTALL.SWP", "NETHACK.NEW", "NH.NEW", "NH.OLD"}));
        EXPECT_TRUE(gamedir::holds(game, "nethack.cnf", CONFIG.bytes));
        EXPECT_TRUE(gamedir::holds(game, "nh.old", std::string(OLD_LAUNCHER)));
    }
    ASSERT_TRUE(command({"chattr", "-a", game}));
    RunResult clean = install(game);
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    gamedir::expect_installed(game, CONFIG.bytes, CONFIG.converted);
}

}  // namespace
