// The installer in game directories that someone else shares or has
// tampered with: links, case variants, FIFOs, directories, leftovers,
// modes and owners.  Every case is held to one rule: a run that ends with
// anything but 0 changes nothing in the directory (every entry of the same
// kind, inode, mode, owner, link target and bytes, and no entry more or
// less), and once the cause is removed a clean run installs, with the
// original in NET-CNF.BAK; a run that ends with 0 leaves the right
// conversion; no file outside the directory ever changes.  Each case runs
// as the tester's user (root under CI) and as an unprivileged user.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "expected_files.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/gamedir.h"
#include "support/run.h"

namespace {

using gamedir::content;
using gamedir::holds;

const char OLD_CNF[] = "# my settings\r\nOPTIONS=time,rawio\r\nGRAPHICS=1 2 3\r\n";
const std::string CONVERTED =
    expected::converted({"# my settings", "OPTIONS=time,rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"});
const char OLDER_BACKUP[] = "an older backup\r\n";
const char OLD_LAUNCHER[] = "old launcher\r\n";
const char OUTSIDE_BYTES[] = "a file outside the game directory\r\n";

// What the installer stops with when two names are one file, or one name
// is two entries.
const int NAME_CLASH = 80;
const int ACCESS_DENIED = 5;
const int NO_CONFIG = 1;

// The unprivileged user for the second run of each case.
const uid_t NOBODY = 65534;
const gid_t NOGROUP = 65534;

// The mode bits a file's permissions are, and all those chmod sets.
const mode_t PERMISSION_BITS = 0777;
const mode_t ALL_MODE_BITS = 07777;

// A run that hangs is killed after this long and fails its case.
const char TIME_LIMIT_SECONDS[] = "20";

// ---- What a directory holds ---------------------------------------------

// The names the installer owns in a game directory, in any case.
bool installers_name(const std::string& name) {
    for (const char* own : {"nethack.cnf", "net-cnf.bak", "nh.bat", "nethack.new", "nh.new", "net-cnf.old",
                            "nethack.old", "nh.old", "install.swp"})
        if (gamedir::same_ignoring_case(name, own)) return true;
    return false;
}

// The entries of a snapshot that are not the installer's.
std::vector<std::string> others_entries(const std::vector<std::string>& seen) {
    std::vector<std::string> others;
    for (const std::string& e : seen)
        if (!installers_name(e.substr(0, e.find(' ')))) others.push_back(e);
    return others;
}

// ---- The cases -------------------------------------------------------------

// A game directory and a second directory beside it, for files outside.
struct Scene {
    TempDir game, outside;
    std::string g(const std::string& name) const { return game / name; }
    std::string o(const std::string& name) const { return outside / name; }
};

struct Hostile {
    const char* what;
    std::function<void(const Scene&)> make;
    int status;
    // For a run that must fail: what the user does about the cause.
    std::function<void(const Scene&)> remove_cause = nullptr;
    bool others_config = false;   // the configuration belongs to another user than the one who runs
    bool others_group = false;    // the runner's configuration, in a group the runner is not in
    bool others_marker = false;   // the swap's marker belongs to another user than the one who runs
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.what; }

void config(const Scene& s, const char* name = "NETHACK.CNF") { write_file(s.g(name), OLD_CNF); }
void backup(const Scene& s) { write_file(s.g("NET-CNF.BAK"), OLDER_BACKUP); }
void outside_file(const Scene& s) { write_file(s.o("target"), OUTSIDE_BYTES); }
void make_link(const std::string& target, const std::string& path) { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); }
void hard_link(const std::string& target, const std::string& path) { ASSERT_EQ(link(target.c_str(), path.c_str()), 0); }
void fifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }
void folder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }

// What a user does about the cause of a refusal.
std::function<void(const Scene&)> remove(const char* name) {
    return [name](const Scene& s) { ASSERT_EQ(::remove(s.g(name).c_str()), 0) << name; };
}
std::function<void(const Scene&)> make_writable(const char* name) {
    return [name](const Scene& s) { ASSERT_EQ(chmod(s.g(name).c_str(), 0644), 0) << name; };
}
// The configuration as a file of its own in place of what stood there.
void real_config(const Scene& s) {
    ASSERT_EQ(::remove(s.g("NETHACK.CNF").c_str()), 0);
    config(s);
}

const Hostile CASES[] = {
    // One name, one entry, one file.
    {"nethack.cnf a symbolic link to NETHACK.CNF",
     [](const Scene& s) { config(s); make_link("NETHACK.CNF", s.g("nethack.cnf")); }, NAME_CLASH,
     remove("nethack.cnf")},
    {"nethack.cnf a hard link to NETHACK.CNF",
     [](const Scene& s) { config(s); hard_link(s.g("NETHACK.CNF"), s.g("nethack.cnf")); }, NAME_CLASH,
     remove("nethack.cnf")},
    {"nethack.cnf and NETHACK.CNF two files",
     [](const Scene& s) { config(s); write_file(s.g("nethack.cnf"), "OPTIONS=other\r\n"); }, NAME_CLASH,
     remove("nethack.cnf")},
    {"two other spellings of the configuration and not the exact one",
     [](const Scene& s) { config(s); write_file(s.g("NetHack.cnf"), "OPTIONS=other\r\n"); }, NAME_CLASH,
     remove("NetHack.cnf")},
    {"NETHACK.CNF a symbolic link to NET-CNF.BAK",
     [](const Scene& s) { config(s, "NET-CNF.BAK"); make_link("NET-CNF.BAK", s.g("NETHACK.CNF")); }, NAME_CLASH,
     [](const Scene& s) {
         ASSERT_EQ(::remove(s.g("NETHACK.CNF").c_str()), 0);
         ASSERT_EQ(rename(s.g("NET-CNF.BAK").c_str(), s.g("NETHACK.CNF").c_str()), 0);
     }},
    // Without a swap under way, two names on one file are no rename cut
    // short: neither name is a guess to remove.
    {"NET-CNF.BAK a hard link to NETHACK.CNF",
     [](const Scene& s) { config(s); hard_link(s.g("NETHACK.CNF"), s.g("NET-CNF.BAK")); }, NAME_CLASH,
     remove("NET-CNF.BAK")},
    {"a leftover nethack.new a hard link to NETHACK.CNF beside an older backup",
     [](const Scene& s) {
         config(s);
         backup(s);
         hard_link(s.g("NETHACK.CNF"), s.g("nethack.new"));
     },
     NAME_CLASH, remove("nethack.new")},
    {"NH.BAT a symbolic link to NET-CNF.BAK",
     [](const Scene& s) { config(s); backup(s); make_link("NET-CNF.BAK", s.g("NH.BAT")); }, NAME_CLASH,
     remove("NH.BAT")},
    {"NH.BAT a hard link to NET-CNF.BAK",
     [](const Scene& s) { config(s); backup(s); hard_link(s.g("NET-CNF.BAK"), s.g("NH.BAT")); }, NAME_CLASH,
     remove("NH.BAT")},
    {"NH.BAT a symbolic link to NETHACK.CNF",
     [](const Scene& s) { config(s); make_link("NETHACK.CNF", s.g("NH.BAT")); }, NAME_CLASH, remove("NH.BAT")},
    {"a leftover nethack.new a hard link to NETHACK.CNF",
     [](const Scene& s) { config(s); hard_link(s.g("NETHACK.CNF"), s.g("nethack.new")); }, NAME_CLASH,
     remove("nethack.new")},
    {"a leftover nethack.new a symbolic link to NETHACK.CNF",
     [](const Scene& s) { config(s); make_link("NETHACK.CNF", s.g("nethack.new")); }, NAME_CLASH,
     remove("nethack.new")},

    // Links out of the directory: replaced as entries, never written through.
    {"NH.BAT a symbolic link to a file outside",
     [](const Scene& s) { config(s); outside_file(s); make_link(s.o("target"), s.g("NH.BAT")); }, 0},
    {"a dangling nh.bat link pointing outside",
     [](const Scene& s) { config(s); make_link(s.o("missing"), s.g("nh.bat")); }, 0},
    {"NH.BAT a hard link to a file outside",
     [](const Scene& s) { config(s); outside_file(s); hard_link(s.o("target"), s.g("NH.BAT")); }, 0},
    {"NETHACK.CNF a symbolic link to a file outside, read through",
     [](const Scene& s) {
         write_file(s.o("target"), OLD_CNF);
         make_link(s.o("target"), s.g("NETHACK.CNF"));
     },
     0},
    {"NETHACK.CNF a hard link to a file outside",
     [](const Scene& s) {
         write_file(s.o("target"), OLD_CNF);
         hard_link(s.o("target"), s.g("NETHACK.CNF"));
     },
     0},
    {"NET-CNF.BAK a symbolic link to a file outside",
     [](const Scene& s) { config(s); outside_file(s); make_link(s.o("target"), s.g("NET-CNF.BAK")); }, 0},
    {"a dangling NETHACK.CNF link", [](const Scene& s) { make_link(s.o("missing"), s.g("NETHACK.CNF")); }, NO_CONFIG,
     real_config},
    {"a dangling NET-CNF.BAK link, replaced as a link",
     [](const Scene& s) { config(s); make_link(s.o("missing"), s.g("NET-CNF.BAK")); }, 0},
    {"a leftover nethack.new",
     [](const Scene& s) { config(s); write_file(s.g("nethack.new"), "half a conv"); }, 0},
    {"a leftover nethack.new a symbolic link to a file outside",
     [](const Scene& s) { config(s); outside_file(s); make_link(s.o("target"), s.g("nethack.new")); }, 0},
    {"a read-only leftover nethack.new",
     [](const Scene& s) {
         config(s);
         write_file(s.g("nethack.new"), "half a conv");
         chmod(s.g("nethack.new").c_str(), 0444);
     },
     0},
    {"a leftover nh.new",
     [](const Scene& s) { config(s); write_file(s.g("nh.new"), "@echo"); }, 0},
    {"a leftover nh.new a symbolic link to a file outside",
     [](const Scene& s) { config(s); outside_file(s); make_link(s.o("target"), s.g("NH.NEW")); }, 0},

    // The swap's own names.  A file under a name that the swap moves an
    // old file aside to was put there by no swap: it is no one's to delete.
    {"a NET-CNF.OLD beside an older backup",
     [](const Scene& s) { config(s); backup(s); write_file(s.g("NET-CNF.OLD"), "someone's\r\n"); }, ACCESS_DENIED,
     remove("NET-CNF.OLD")},
    {"a NET-CNF.OLD and no older backup",
     [](const Scene& s) { config(s); write_file(s.g("NET-CNF.OLD"), "someone's\r\n"); }, ACCESS_DENIED,
     remove("NET-CNF.OLD")},
    {"an NH.OLD beside an old launcher",
     [](const Scene& s) {
         config(s);
         write_file(s.g("NH.BAT"), OLD_LAUNCHER);
         write_file(s.g("NH.OLD"), "someone's\r\n");
     },
     ACCESS_DENIED, remove("NH.OLD")},
    {"a NETHACK.OLD beside the configuration",
     [](const Scene& s) { config(s); write_file(s.g("NETHACK.OLD"), "someone's\r\n"); }, ACCESS_DENIED,
     remove("NETHACK.OLD")},
    // The runner's own INSTALL.SWP with bytes in it: no swap made it, so it
    // is no marker and nothing is taken back for it; it stays.
    {"the runner's own INSTALL.SWP holding bytes",
     [](const Scene& s) { config(s); backup(s); write_file(s.g("INSTALL.SWP"), "some bytes"); }, ACCESS_DENIED,
     remove("INSTALL.SWP")},
    {"the marker of a swap that belongs to another user",
     [](const Scene& s) { config(s); backup(s); write_file(s.g("INSTALL.SWP"), ""); }, ACCESS_DENIED,
     remove("INSTALL.SWP"), false, false, true},
    {"the marker a folder", [](const Scene& s) { config(s); folder(s.g("INSTALL.SWP")); }, ACCESS_DENIED,
     [](const Scene& s) { ASSERT_EQ(rmdir(s.g("INSTALL.SWP").c_str()), 0); }},
    // A marker that no swap made: a second name of the runner's NH.BAT,
    // as anyone who may write that file can link it (protected hard links
    // let them), beside a leftover nethack.new.  It says nothing of a swap,
    // so nothing is taken back for it; the read-only older backup then
    // stops the run, which must have changed nothing, the old launcher
    // included.
    {"a marker that is a second name of the runner's NH.BAT, beside a leftover nethack.new and a read-only older "
     "backup",
     [](const Scene& s) {
         config(s);
         backup(s);
         chmod(s.g("NET-CNF.BAK").c_str(), 0444);
         write_file(s.g("NH.BAT"), OLD_LAUNCHER);
         hard_link(s.g("NH.BAT"), s.g("INSTALL.SWP"));
         write_file(s.g("nethack.new"), "half a conv");
     },
     ACCESS_DENIED,
     [](const Scene& s) {
         // Whoever made the second name takes it away, where it is left.
         ::remove(s.g("INSTALL.SWP").c_str());
         make_writable("NET-CNF.BAK")(s);
     }},
    // The runner's own marker with no rename made: a swap cut short before
    // its first rename, taken back.
    {"a marker left before the first rename",
     [](const Scene& s) {
         config(s);
         backup(s);
         write_file(s.g("INSTALL.SWP"), "");
         write_file(s.g("NETHACK.NEW"), "a whole conversion");
         write_file(s.g("NH.NEW"), "a whole launcher");
     },
     0},
    // A marker beside names that no point of a swap leaves: nothing says
    // which way to take it, and nothing is guessed.
    {"a marker beside names no swap leaves",
     [](const Scene& s) {
         config(s);
         backup(s);
         write_file(s.g("INSTALL.SWP"), "");
         write_file(s.g("NETHACK.NEW"), "half a conv");
     },
     ACCESS_DENIED, remove("INSTALL.SWP")},

    // Entries whose names begin like the installer's: the game itself on
    // POSIX, and others of the directory.
    {"entries named like the installer's files",
     [](const Scene& s) {
         config(s);
         for (const char* name : {"nethack", "NH", "nh", "NETHACK.CN", "NETHACK.CNF~", "nethack.cnf.orig", "NH.BA",
                                  "NH.BATX", "NET-CNF", "INSTALL", "install.sw"})
             write_file(s.g(name), std::string("the file ") + name + "\r\n");
     },
     0},

    // FIFOs and directories: never opened for writing, never waited on.
    {"NH.BAT a FIFO", [](const Scene& s) { config(s); fifo(s.g("NH.BAT")); }, ACCESS_DENIED, remove("NH.BAT")},
    {"NETHACK.CNF a FIFO", [](const Scene& s) { fifo(s.g("NETHACK.CNF")); }, NO_CONFIG, real_config},
    {"a leftover nethack.new a FIFO", [](const Scene& s) { config(s); fifo(s.g("nethack.new")); }, ACCESS_DENIED,
     remove("nethack.new")},
    {"a leftover nh.new a FIFO", [](const Scene& s) { config(s); fifo(s.g("nh.new")); }, ACCESS_DENIED,
     remove("nh.new")},
    {"NETHACK.CNF a directory", [](const Scene& s) { folder(s.g("NETHACK.CNF")); }, NO_CONFIG,
     [](const Scene& s) {
         ASSERT_EQ(rmdir(s.g("NETHACK.CNF").c_str()), 0);
         config(s);
     }},
    {"NET-CNF.BAK a directory", [](const Scene& s) { config(s); folder(s.g("NET-CNF.BAK")); }, ACCESS_DENIED,
     remove("NET-CNF.BAK")},
    {"NH.BAT a directory", [](const Scene& s) { config(s); folder(s.g("NH.BAT")); }, ACCESS_DENIED, remove("NH.BAT")},
    {"nethack.new a directory", [](const Scene& s) { config(s); folder(s.g("nethack.new")); }, ACCESS_DENIED,
     remove("nethack.new")},
    {"nh.new a directory", [](const Scene& s) { config(s); folder(s.g("nh.new")); }, ACCESS_DENIED, remove("nh.new")},

    // Modes and owners.
    {"a 0600 configuration", [](const Scene& s) { config(s); chmod(s.g("NETHACK.CNF").c_str(), 0600); }, 0},
    {"a configuration with set-id bits, which are not taken",
     [](const Scene& s) { config(s); chmod(s.g("NETHACK.CNF").c_str(), 06640); }, 0},
    {"a read-only configuration", [](const Scene& s) { config(s); chmod(s.g("NETHACK.CNF").c_str(), 0444); }, 0},
    {"a configuration that belongs to another user",
     [](const Scene& s) { config(s); chmod(s.g("NETHACK.CNF").c_str(), 0644); }, 0, nullptr, true},
    {"a configuration for a group that the runner is not in",
     [](const Scene& s) { config(s); chmod(s.g("NETHACK.CNF").c_str(), 0640); }, 0, nullptr, false, true},
    {"a read-only NH.BAT",
     [](const Scene& s) {
         config(s);
         write_file(s.g("NH.BAT"), OLD_LAUNCHER);
         chmod(s.g("NH.BAT").c_str(), 0444);
     },
     ACCESS_DENIED, make_writable("NH.BAT")},
    {"a read-only older backup",
     [](const Scene& s) {
         config(s);
         backup(s);
         chmod(s.g("NET-CNF.BAK").c_str(), 0444);
     },
     ACCESS_DENIED, make_writable("NET-CNF.BAK")},
};

// ---- Who runs it -------------------------------------------------------------

struct Runner {
    const char* what;
    bool unprivileged;
};

void PrintTo(const Runner& r, std::ostream* os) { *os << r.what; }

bool running_as_root() { return geteuid() == 0; }

// A case that needs root to set up fails under CI, where the tests run as
// root, and is skipped elsewhere.
#define NEEDS_ROOT(why)                                                          \
    do {                                                                         \
        if (!running_as_root()) {                                                \
            if (getenv("CI") != nullptr) FAIL() << "CI runs as root, so that " why; \
            GTEST_SKIP() << "only root can do this: " why;                       \
        }                                                                        \
    } while (0)

// Gives everything in the scene to the user who runs the installer.
void give_away(const std::string& dir, uid_t uid, gid_t gid) {
    ASSERT_EQ(lchown(dir.c_str(), uid, gid), 0);
    for (const std::string& name : list_dir(dir)) {
        std::string path = dir + "/" + name;
        ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) give_away(path, uid, gid);
    }
}

// The installer in the game directory, answering Y, killed if it hangs;
// through setpriv when another user must run it and the tester is root.
RunResult install_as(const std::string& dir, uid_t uid, gid_t gid) {
    RunOptions o;
    o.cwd = dir;
    o.input = "y";
    o.args = {"-s", "KILL", TIME_LIMIT_SECONDS};
    if (uid != geteuid())
        o.args.insert(o.args.end(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                                     "--regid=" + std::to_string(gid), "--clear-groups", "--"});
    o.args.push_back(INSTALL_BIN);
    return run_detached("/usr/bin/timeout", o);
}

// What a run that fails must leave, and what it must not show.
void expect_unchanged(const std::string& dir, const std::vector<std::string>& before, const RunResult& r) {
    EXPECT_EQ(gamedir::snapshot(dir), before) << "a run that fails changes nothing in the directory";
    EXPECT_EQ(r.err.find("Instalation complete."), std::string::npos);
}

// The directory after a run that ended with 0.
void expect_installed_here(const std::string& dir, const struct stat& old_cnf, uid_t runner_uid, gid_t runner_gid) {
    gamedir::expect_installed(dir, OLD_CNF, CONVERTED);
    for (const char* name : {"net-cnf.old", "nh.old", "install.swp"})
        EXPECT_TRUE(holds(dir, name, std::nullopt)) << name << " is left";
    for (const char* name : {"nethack.cnf", "nh.bat"}) {
        struct stat st;
        std::vector<std::string> found = gamedir::entries(dir, name);
        ASSERT_EQ(found.size(), 1u) << name;
        ASSERT_EQ(lstat((dir + "/" + found[0]).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name << " is a file of its own, not a link";
        EXPECT_EQ(st.st_nlink, 1u) << name << " is a file of its own, not a link";
    }
    struct stat bat;
    ASSERT_EQ(lstat((dir + "/" + gamedir::entries(dir, "nh.bat")[0]).c_str(), &bat), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(bat.st_mode & ALL_MODE_BITS, 0666 & ~mask) << "NH.BAT has the rights of any new file";
    struct stat now;
    ASSERT_EQ(lstat((dir + "/" + gamedir::entries(dir, "nethack.cnf")[0]).c_str(), &now), 0);
    // A group that the file could not keep gets what everyone gets.
    mode_t want = old_cnf.st_mode & PERMISSION_BITS;
    if (now.st_gid != old_cnf.st_gid) want = (want & ~mode_t(070)) | (want & (want & 07) << 3);
    EXPECT_EQ(now.st_mode & ALL_MODE_BITS, want) << "the permission bits of the old configuration, and no set-id bits";
    if (runner_uid == 0) {
        EXPECT_EQ(now.st_uid, old_cnf.st_uid) << "the owner of the old configuration";
        EXPECT_EQ(now.st_gid, old_cnf.st_gid) << "the group of the old configuration";
    } else {
        EXPECT_EQ(now.st_uid, runner_uid) << "a file cannot be given away without privilege";
        if (old_cnf.st_uid == runner_uid && old_cnf.st_gid == runner_gid) {
            EXPECT_EQ(now.st_gid, old_cnf.st_gid);
        }
    }
}

class HostileDirectory : public testing::TestWithParam<std::tuple<Hostile, Runner>> {};

TEST_P(HostileDirectory, FailsWithoutAChangeOrInstallsAndNothingOutsideChanges) {
    const Hostile& h = std::get<0>(GetParam());
    const bool unprivileged = std::get<1>(GetParam()).unprivileged;
    Scene s;
    h.make(s);
    if (HasFatalFailure()) return;
    uid_t runner_uid = unprivileged && running_as_root() ? NOBODY : geteuid();
    gid_t runner_gid = unprivileged && running_as_root() ? NOGROUP : getegid();
    if (runner_uid != geteuid()) {
        give_away(s.game.path(), runner_uid, runner_gid);
        give_away(s.outside.path(), runner_uid, runner_gid);
    }
    const uid_t other = runner_uid == 0 ? NOBODY : 0;
    const gid_t other_group = runner_gid == 0 ? NOGROUP : 0;
    if (h.others_config) {
        NEEDS_ROOT("a file can belong to another user");
        ASSERT_EQ(chown(s.g("NETHACK.CNF").c_str(), other, other == 0 ? 0 : NOGROUP), 0);
    }
    if (h.others_group) {
        NEEDS_ROOT("a file can be put in a group that its owner is not in");
        ASSERT_EQ(chown(s.g("NETHACK.CNF").c_str(), runner_uid, other_group), 0);
    }
    if (h.others_marker) {
        NEEDS_ROOT("a file can belong to another user");
        ASSERT_EQ(chown(s.g("INSTALL.SWP").c_str(), other, other_group), 0);
    }
    struct stat old_cnf{};
    stat(s.g("NETHACK.CNF").c_str(), &old_cnf);
    const std::string& d = s.game.path();
    const std::vector<std::string> game_before = gamedir::snapshot(d);
    const std::vector<std::string> outside_before = gamedir::snapshot(s.outside.path());

    RunResult r = install_as(d, runner_uid, runner_gid);

    EXPECT_EQ(r.status, h.status) << r.out << r.err;
    EXPECT_EQ(gamedir::snapshot(s.outside.path()), outside_before) << "nothing outside the directory changes";
    EXPECT_EQ(others_entries(gamedir::snapshot(d)), others_entries(game_before)) << "no other entry of the directory changes";
    if (r.status == 0) {
        expect_installed_here(d, old_cnf, runner_uid, runner_gid);
        return;
    }
    expect_unchanged(d, game_before, r);
    ASSERT_TRUE(h.remove_cause) << "a case that fails says how its cause is removed";
    h.remove_cause(s);
    if (HasFatalFailure()) return;
    stat(s.g("NETHACK.CNF").c_str(), &old_cnf);
    RunResult clean = install_as(d, runner_uid, runner_gid);
    EXPECT_EQ(clean.status, 0) << "once the cause is removed: " << clean.out << clean.err;
    expect_installed_here(d, old_cnf, runner_uid, runner_gid);
    EXPECT_EQ(gamedir::snapshot(s.outside.path()), outside_before) << "nothing outside the directory changes";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileDirectory,
                         testing::Combine(testing::ValuesIn(CASES),
                                          testing::Values(Runner{"as_tester", false}, Runner{"unprivileged", true})),
                         [](const testing::TestParamInfo<std::tuple<Hostile, Runner>>& info) {
                             return case_name(std::get<0>(info.param).what) + "_" + std::get<1>(info.param).what;
                         });

// ---- Links read by root ----------------------------------------------------

// A symbolic NETHACK.CNF is read only where the runner owns the link, or
// the link's owner owns the file it leads to.  Otherwise the owner of a
// directory could make root read, and copy into that directory for all to
// read, what they may not read themselves; or block root's run on a file
// that never ends.
struct LinkCase {
    const char* what;
    uid_t link_owner;        // also the game directory's owner
    uid_t runner;
    // Where the link leads: a file made here, owned by target_owner, in a
    // folder of its own with folder_mode; or, when fixed_target is set,
    // that path.
    uid_t target_owner;
    mode_t folder_mode;
    const char* fixed_target;
    int status;
    // The target is a FIFO, not a file: opening it alone acts, as opening a
    // device does (a FIFO's writer is let go, a watchdog starts, a tape
    // rewinds), so a link that is refused must never be opened.
    bool fifo = false;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }

const uid_t SOMEONE = 65533;

const LinkCase LINK_CASES[] = {
    {"the directory owner's link to a file behind someone's 0700 folder, run by root", NOBODY, 0, SOMEONE, 0700,
     nullptr, ACCESS_DENIED},
    {"the directory owner's link to root's file, run by root", NOBODY, 0, 0, 0755, nullptr, ACCESS_DENIED},
    {"the directory owner's link to /proc/kmsg, run by root", NOBODY, 0, 0, 0, "/proc/kmsg", ACCESS_DENIED},
    {"the directory owner's link to someone's FIFO, run by root", NOBODY, 0, SOMEONE, 0755, nullptr, ACCESS_DENIED,
     true},
    {"the directory owner's link to their own file, run by root", NOBODY, 0, NOBODY, 0755, nullptr, 0},
    {"a user's own link to root's configuration", NOBODY, NOBODY, 0, 0755, nullptr, 0},
    {"root's own link in root's directory", 0, 0, SOMEONE, 0755, nullptr, 0},
};

class LinksForReading : public testing::TestWithParam<LinkCase> {};

TEST_P(LinksForReading, AreReadOnlyWhereTheLinkOwnerMayRead) {
    const LinkCase& c = GetParam();
    NEEDS_ROOT("links and files can belong to other users");
    Scene s;
    std::string target = c.fixed_target ? c.fixed_target : s.o("folder/NETHACK.CNF");
    if (!c.fixed_target) {
        folder(s.o("folder"));
        if (c.fifo) fifo(target);
        else write_file(target, OLD_CNF);
        ASSERT_EQ(chmod(target.c_str(), 0644), 0);
        ASSERT_EQ(chown(target.c_str(), c.target_owner, c.target_owner == 0 ? 0 : NOGROUP), 0);
        ASSERT_EQ(chown(s.o("folder").c_str(), c.target_owner, c.target_owner == 0 ? 0 : NOGROUP), 0);
        ASSERT_EQ(chmod(s.o("folder").c_str(), c.folder_mode), 0);
    }
    ASSERT_EQ(chmod(s.outside.path().c_str(), 0755), 0);
    make_link(target, s.g("NETHACK.CNF"));
    const gid_t group = c.link_owner == 0 ? 0 : NOGROUP;
    ASSERT_EQ(lchown(s.g("NETHACK.CNF").c_str(), c.link_owner, group), 0);
    ASSERT_EQ(chown(s.game.path().c_str(), c.link_owner, group), 0);
    const std::vector<std::string> before = gamedir::snapshot(s.game.path());
    const std::vector<std::string> outside_before = gamedir::snapshot(s.outside.path());
    // Every open of the FIFO, by anyone, is noted here as it happens.
    int opens = -1;
    if (c.fifo) {
        opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(opens, 0);
        ASSERT_GE(inotify_add_watch(opens, target.c_str(), IN_OPEN), 0);
    }

    RunResult r = install_as(s.game.path(), c.runner, c.runner == 0 ? 0 : NOGROUP);

    if (c.fifo) {
        char events[sizeof(inotify_event) + NAME_MAX + 1];
        EXPECT_LT(read(opens, events, sizeof events), 0) << "the run opened the FIFO that the refused link leads to";
        close(opens);
    }

    // A FIFO is no configuration either: it may be refused as one (1) as
    // well as for its link (5).
    if (!(c.fifo && r.status == NO_CONFIG)) {
        EXPECT_EQ(r.status, c.status) << "(137: killed, still reading after " << TIME_LIMIT_SECONDS << " s) " << r.out
                                      << r.err;
    }
    EXPECT_EQ(gamedir::snapshot(s.outside.path()), outside_before) << "nothing outside the directory changes";
    if (c.status == 0) {
        gamedir::expect_installed(s.game.path(), OLD_CNF, CONVERTED);
        return;
    }
    expect_unchanged(s.game.path(), before, r);
    // The user copies the configuration in, in place of the link.
    ASSERT_EQ(::remove(s.g("NETHACK.CNF").c_str()), 0);
    config(s);
    RunResult clean = install_as(s.game.path(), c.runner, c.runner == 0 ? 0 : NOGROUP);
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    gamedir::expect_installed(s.game.path(), OLD_CNF, CONVERTED);
}

INSTANTIATE_TEST_SUITE_P(Links, LinksForReading, testing::ValuesIn(LINK_CASES), CaseNamed<&LinkCase::what>());

}  // namespace
