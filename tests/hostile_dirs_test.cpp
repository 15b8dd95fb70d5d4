// The installer in game directories that someone else shares or has
// tampered with: links, case variants, FIFOs, directories, leftovers and
// modes.  Every case is held to one rule: the original bytes stay the
// whole content of NETHACK.CNF (unchanged) or of NET-CNF.BAK; no file
// outside the directory changes; the run ends with 0 only together with
// the right conversion.  Each case runs as the tester's user (root under
// CI) and as an unprivileged user.
#include <gtest/gtest.h>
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

// Every entry of a directory: its name, kind, mode, owner, and its bytes or
// where it links to.  Not the number of links: a hard link in the game
// directory that is removed as an entry changes that of a file outside.
std::vector<std::string> snapshot(const std::string& dir) {
    std::vector<std::string> seen;
    for (const std::string& name : list_dir(dir)) {
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        std::string e = name + " mode " + std::to_string(st.st_mode) + " owner " + std::to_string(st.st_uid) + ":" +
                        std::to_string(st.st_gid) + " ";
        if (S_ISREG(st.st_mode)) {
            e += "bytes \"" + read_file(path) + "\"";
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t n = readlink(path.c_str(), target, sizeof target);
            e += "link to " + std::string(target, n > 0 ? size_t(n) : 0);
        }
        seen.push_back(e);
    }
    return seen;
}

// One entry as snapshot shows it; empty when there is none.
std::string entry(const std::string& dir, const std::string& name) {
    std::vector<std::string> found = gamedir::entries(dir, name);
    if (found.empty()) return "";
    for (const std::string& e : snapshot(dir))
        if (e.rfind(found[0] + " ", 0) == 0) return e;
    return "";
}

// ---- The cases -------------------------------------------------------------

// A game directory and a second directory beside it, for files outside.
struct Scene {
    TempDir game, outside;
    std::string g(const std::string& name) const { return game / name; }
    std::string o(const std::string& name) const { return outside / name; }
};

// How far the run may get before it stops.
enum class Stage {
    Unchanged,    // stops before it changes anything
    BeforeSwap,   // stops with NETHACK.CNF and NET-CNF.BAK as they were; a temporary may stay
    AfterSwap,    // stops after the conversion is in place; NH.BAT as it was
    Installed,    // ends with 0
};

struct Hostile {
    const char* what;
    std::function<void(const Scene&)> make;
    int status;
    Stage stage;
    bool others_config = false;   // the configuration belongs to another user than the one who runs
    bool others_group = false;    // the runner's configuration, in a group the runner is not in
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.what; }

void config(const Scene& s, const char* name = "NETHACK.CNF") { write_file(s.g(name), OLD_CNF); }
void backup(const Scene& s) { write_file(s.g("NET-CNF.BAK"), OLDER_BACKUP); }
void outside_file(const Scene& s) { write_file(s.o("target"), OUTSIDE_BYTES); }
void make_link(const std::string& target, const std::string& path) { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); }
void hard_link(const std::string& target, const std::string& path) { ASSERT_EQ(link(target.c_str(), path.c_str()), 0); }
void fifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }
void folder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }

const Hostile CASES[] = {
    // One name, one entry, one file.
    {"nethack.cnf a symbolic link to NETHACK.CNF",
     [](const Scene& s) { config(s); make_link("NETHACK.CNF", s.g("nethack.cnf")); }, NAME_CLASH, Stage::Unchanged},
    {"nethack.cnf a hard link to NETHACK.CNF",
     [](const Scene& s) { config(s); hard_link(s.g("NETHACK.CNF"), s.g("nethack.cnf")); }, NAME_CLASH, Stage::Unchanged},
    {"nethack.cnf and NETHACK.CNF two files",
     [](const Scene& s) { config(s); write_file(s.g("nethack.cnf"), "OPTIONS=other\r\n"); }, NAME_CLASH, Stage::Unchanged},
    {"two other spellings of the configuration and not the exact one",
     [](const Scene& s) { config(s); write_file(s.g("NetHack.cnf"), "OPTIONS=other\r\n"); }, NAME_CLASH, Stage::Unchanged},
    {"NETHACK.CNF a symbolic link to NET-CNF.BAK",
     [](const Scene& s) { config(s, "NET-CNF.BAK"); make_link("NET-CNF.BAK", s.g("NETHACK.CNF")); }, NAME_CLASH,
     Stage::Unchanged},
    // This is also what a run ended inside a two-step rename onto the
    // backup leaves: the backup's name is taken back, and the run installs.
    {"NET-CNF.BAK a hard link to NETHACK.CNF",
     [](const Scene& s) { config(s); hard_link(s.g("NETHACK.CNF"), s.g("NET-CNF.BAK")); }, 0, Stage::Installed},
    {"NH.BAT a symbolic link to NET-CNF.BAK",
     [](const Scene& s) { config(s); backup(s); make_link("NET-CNF.BAK", s.g("NH.BAT")); }, NAME_CLASH, Stage::Unchanged},
    {"NH.BAT a hard link to NET-CNF.BAK",
     [](const Scene& s) { config(s); backup(s); hard_link(s.g("NET-CNF.BAK"), s.g("NH.BAT")); }, NAME_CLASH,
     Stage::Unchanged},
    {"NH.BAT a symbolic link to NETHACK.CNF",
     [](const Scene& s) { config(s); make_link("NETHACK.CNF", s.g("NH.BAT")); }, NAME_CLASH, Stage::Unchanged},
    {"a leftover nethack.new a hard link to NETHACK.CNF",
     [](const Scene& s) { config(s); hard_link(s.g("NETHACK.CNF"), s.g("nethack.new")); }, NAME_CLASH, Stage::Unchanged},
    {"a leftover nethack.new a symbolic link to NETHACK.CNF",
     [](const Scene& s) { config(s); make_link("NETHACK.CNF", s.g("nethack.new")); }, NAME_CLASH, Stage::Unchanged},

    // Links out of the directory: replaced as entries, never written through.
    {"NH.BAT a symbolic link to a file outside",
     [](const Scene& s) { config(s); outside_file(s); make_link(s.o("target"), s.g("NH.BAT")); }, 0, Stage::Installed},
    {"a dangling nh.bat link pointing outside",
     [](const Scene& s) { config(s); make_link(s.o("missing"), s.g("nh.bat")); }, 0, Stage::Installed},
    {"NH.BAT a hard link to a file outside",
     [](const Scene& s) { config(s); outside_file(s); hard_link(s.o("target"), s.g("NH.BAT")); }, 0, Stage::Installed},
    {"NETHACK.CNF a symbolic link to a file outside, read through",
     [](const Scene& s) {
         write_file(s.o("target"), OLD_CNF);
         make_link(s.o("target"), s.g("NETHACK.CNF"));
     },
     0, Stage::Installed},
    {"NETHACK.CNF a hard link to a file outside",
     [](const Scene& s) {
         write_file(s.o("target"), OLD_CNF);
         hard_link(s.o("target"), s.g("NETHACK.CNF"));
     },
     0, Stage::Installed},
    {"NET-CNF.BAK a symbolic link to a file outside",
     [](const Scene& s) { config(s); outside_file(s); make_link(s.o("target"), s.g("NET-CNF.BAK")); }, 0,
     Stage::Installed},
    {"a dangling NETHACK.CNF link", [](const Scene& s) { make_link(s.o("missing"), s.g("NETHACK.CNF")); }, NO_CONFIG,
     Stage::Unchanged},
    {"a dangling NET-CNF.BAK link, not a backup that can be deleted",
     [](const Scene& s) { config(s); make_link(s.o("missing"), s.g("NET-CNF.BAK")); }, ACCESS_DENIED,
     Stage::BeforeSwap},
    {"a leftover nethack.new",
     [](const Scene& s) { config(s); write_file(s.g("nethack.new"), "half a conv"); }, 0, Stage::Installed},
    {"a leftover nethack.new a symbolic link to a file outside",
     [](const Scene& s) { config(s); outside_file(s); make_link(s.o("target"), s.g("nethack.new")); }, 0,
     Stage::Installed},
    {"a read-only leftover nethack.new",
     [](const Scene& s) {
         config(s);
         write_file(s.g("nethack.new"), "half a conv");
         chmod(s.g("nethack.new").c_str(), 0444);
     },
     0, Stage::Installed},
    {"a leftover nh.new",
     [](const Scene& s) { config(s); write_file(s.g("nh.new"), "@echo"); }, 0, Stage::Installed},
    {"a leftover nh.new a symbolic link to a file outside",
     [](const Scene& s) { config(s); outside_file(s); make_link(s.o("target"), s.g("NH.NEW")); }, 0, Stage::Installed},

    // FIFOs and directories: never opened for writing, never waited on.
    {"NH.BAT a FIFO", [](const Scene& s) { config(s); fifo(s.g("NH.BAT")); }, ACCESS_DENIED, Stage::AfterSwap},
    {"NETHACK.CNF a FIFO", [](const Scene& s) { fifo(s.g("NETHACK.CNF")); }, NO_CONFIG, Stage::Unchanged},
    {"a leftover nethack.new a FIFO", [](const Scene& s) { config(s); fifo(s.g("nethack.new")); }, ACCESS_DENIED,
     Stage::Unchanged},
    {"a leftover nh.new a FIFO", [](const Scene& s) { config(s); fifo(s.g("nh.new")); }, ACCESS_DENIED,
     Stage::AfterSwap},
    {"NETHACK.CNF a directory", [](const Scene& s) { folder(s.g("NETHACK.CNF")); }, NO_CONFIG, Stage::Unchanged},
    {"NET-CNF.BAK a directory", [](const Scene& s) { config(s); folder(s.g("NET-CNF.BAK")); }, ACCESS_DENIED,
     Stage::BeforeSwap},
    {"NH.BAT a directory", [](const Scene& s) { config(s); folder(s.g("NH.BAT")); }, ACCESS_DENIED, Stage::AfterSwap},
    {"nethack.new a directory", [](const Scene& s) { config(s); folder(s.g("nethack.new")); }, ACCESS_DENIED,
     Stage::Unchanged},
    {"nh.new a directory", [](const Scene& s) { config(s); folder(s.g("nh.new")); }, ACCESS_DENIED, Stage::AfterSwap},

    // Modes and owners.
    {"a 0600 configuration", [](const Scene& s) { config(s); chmod(s.g("NETHACK.CNF").c_str(), 0600); }, 0,
     Stage::Installed},
    {"a configuration with set-id bits, which are not taken",
     [](const Scene& s) { config(s); chmod(s.g("NETHACK.CNF").c_str(), 06640); }, 0, Stage::Installed},
    {"a read-only configuration", [](const Scene& s) { config(s); chmod(s.g("NETHACK.CNF").c_str(), 0444); }, 0,
     Stage::Installed},
    {"a configuration that belongs to another user",
     [](const Scene& s) { config(s); chmod(s.g("NETHACK.CNF").c_str(), 0644); }, 0, Stage::Installed, true},
    {"a configuration for a group that the runner is not in",
     [](const Scene& s) { config(s); chmod(s.g("NETHACK.CNF").c_str(), 0640); }, 0, Stage::Installed, false, true},
    {"a read-only NH.BAT",
     [](const Scene& s) {
         config(s);
         write_file(s.g("NH.BAT"), OLD_LAUNCHER);
         chmod(s.g("NH.BAT").c_str(), 0444);
     },
     ACCESS_DENIED, Stage::AfterSwap},
    {"a read-only older backup",
     [](const Scene& s) {
         config(s);
         backup(s);
         chmod(s.g("NET-CNF.BAK").c_str(), 0444);
     },
     ACCESS_DENIED, Stage::BeforeSwap},
};

// ---- Who runs it -------------------------------------------------------------

struct Runner {
    const char* what;
    bool unprivileged;
};

void PrintTo(const Runner& r, std::ostream* os) { *os << r.what; }

bool running_as_root() { return geteuid() == 0; }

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
// through setpriv when an unprivileged user must run it and the tester is
// root.
RunResult install(const Scene& s, bool unprivileged) {
    RunOptions o;
    o.cwd = s.game.path();
    o.input = "y";
    o.args = {"-s", "KILL", TIME_LIMIT_SECONDS};
    if (unprivileged && running_as_root())
        o.args.insert(o.args.end(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(NOBODY),
                                     "--regid=" + std::to_string(NOGROUP), "--clear-groups", "--"});
    o.args.push_back(INSTALL_BIN);
    return run_detached("/usr/bin/timeout", o);
}

class HostileDirectory : public testing::TestWithParam<std::tuple<Hostile, Runner>> {};

TEST_P(HostileDirectory, TheOriginalSurvivesAndNothingOutsideChanges) {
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
    struct stat old_cnf{};
    bool had_cnf = stat(s.g("NETHACK.CNF").c_str(), &old_cnf) == 0 && S_ISREG(old_cnf.st_mode);
    if (h.others_config) {
        if (!running_as_root()) {
            if (getenv("CI") != nullptr) FAIL() << "CI runs as root, so that a file can belong to another user";
            GTEST_SKIP() << "only root can give a file to another user";
        }
        uid_t other = runner_uid == 0 ? NOBODY : 0;
        ASSERT_EQ(chown(s.g("NETHACK.CNF").c_str(), other, other == 0 ? 0 : NOGROUP), 0);
        stat(s.g("NETHACK.CNF").c_str(), &old_cnf);
    }
    if (h.others_group) {
        if (!running_as_root()) {
            if (getenv("CI") != nullptr) FAIL() << "CI runs as root, so that a file can be put in another group";
            GTEST_SKIP() << "only root can put a file in a group that its owner is not in";
        }
        gid_t other = runner_gid == 0 ? NOGROUP : 0;
        ASSERT_EQ(chown(s.g("NETHACK.CNF").c_str(), runner_uid, other), 0);
        stat(s.g("NETHACK.CNF").c_str(), &old_cnf);
    }
    const std::vector<std::string> game_before = snapshot(s.game.path());
    const std::vector<std::string> outside_before = snapshot(s.outside.path());
    const std::string bat_before = entry(s.game.path(), "nh.bat");

    RunResult r = install(s, unprivileged);
    const std::string& d = s.game.path();

    EXPECT_EQ(r.status, h.status) << r.out << r.err;
    EXPECT_EQ(snapshot(s.outside.path()), outside_before) << "nothing outside the directory changes";
    if (had_cnf) {
        bool kept = false;
        for (const char* name : {"nethack.cnf", "net-cnf.bak"})
            for (const std::string& e : gamedir::entries(d, name)) kept |= gamedir::content_at(d + "/" + e) == OLD_CNF;
        EXPECT_TRUE(kept) << "the original whole in NETHACK.CNF or NET-CNF.BAK";
    }
    if (r.status != 0) {
        EXPECT_EQ(r.err.find("Instalation complete."), std::string::npos);
    } else if (h.stage != Stage::Installed) {
        gamedir::expect_installed(d, OLD_CNF, CONVERTED);
    }

    switch (h.stage) {
    case Stage::Unchanged:
        EXPECT_EQ(snapshot(d), game_before) << "nothing in the directory changes";
        break;
    case Stage::BeforeSwap:
        EXPECT_TRUE(holds(d, "nethack.cnf", OLD_CNF));
        for (const std::string& e : game_before) {
            const std::string name = e.substr(0, e.find(' '));
            if (gamedir::same_ignoring_case(name, "nethack.cnf") || gamedir::same_ignoring_case(name, "net-cnf.bak")) {
                EXPECT_EQ(entry(d, name), e) << "as it was";
            }
        }
        break;
    case Stage::AfterSwap:
        EXPECT_TRUE(holds(d, "nethack.cnf", CONVERTED)) << "the conversion stays";
        EXPECT_TRUE(holds(d, "net-cnf.bak", OLD_CNF));
        EXPECT_EQ(entry(d, "nh.bat"), bat_before) << "NH.BAT as it was";
        break;
    case Stage::Installed:
        gamedir::expect_installed(d, OLD_CNF, CONVERTED);
        for (const char* name : {"nethack.cnf", "nh.bat"}) {
            struct stat st;
            std::vector<std::string> found = gamedir::entries(d, name);
            ASSERT_EQ(found.size(), 1u) << name;
            ASSERT_EQ(lstat((d + "/" + found[0]).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << name << " is a file of its own, not a link";
            EXPECT_EQ(st.st_nlink, 1u) << name << " is a file of its own, not a link";
        }
        struct stat bat;
        ASSERT_EQ(lstat((d + "/" + gamedir::entries(d, "nh.bat")[0]).c_str(), &bat), 0);
        const mode_t mask = umask(0);
        umask(mask);
        EXPECT_EQ(bat.st_mode & ALL_MODE_BITS, 0666 & ~mask) << "NH.BAT has the rights of any new file";
        struct stat now;
        ASSERT_EQ(lstat((d + "/" + gamedir::entries(d, "nethack.cnf")[0]).c_str(), &now), 0);
        // A group that the file could not keep gets what everyone gets.
        mode_t want = old_cnf.st_mode & PERMISSION_BITS;
        if (now.st_gid != old_cnf.st_gid) want = (want & ~mode_t(070)) | (want & (want & 07) << 3);
        EXPECT_EQ(now.st_mode & ALL_MODE_BITS, want)
            << "the permission bits of the old configuration, and no set-id bits";
        if (runner_uid == 0) {
            EXPECT_EQ(now.st_uid, old_cnf.st_uid) << "the owner of the old configuration";
            EXPECT_EQ(now.st_gid, old_cnf.st_gid) << "the group of the old configuration";
        } else {
            EXPECT_EQ(now.st_uid, runner_uid) << "a file cannot be given away without privilege";
            if (old_cnf.st_uid == runner_uid && old_cnf.st_gid == runner_gid) {
                EXPECT_EQ(now.st_gid, old_cnf.st_gid);
            }
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileDirectory,
                         testing::Combine(testing::ValuesIn(CASES),
                                          testing::Values(Runner{"as_tester", false}, Runner{"unprivileged", true})),
                         [](const testing::TestParamInfo<std::tuple<Hostile, Runner>>& info) {
                             return case_name(std::get<0>(info.param).what) + "_" + std::get<1>(info.param).what;
                         });

}  // namespace
