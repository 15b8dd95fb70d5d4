// Every file operation of a whole installation made to fail in turn, and
// the process killed or signalled at each one: the exit status is the DOS
// code, the message names a site of its own, nothing changes before the
// swap, the old configuration is always whole under one of its two names,
// and a clean run afterwards ends as it must.  Also: every errno of the
// documented mapping, the order of the steps, and a shim that wraps every
// file call the installer makes.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "expected_files.h"
#include "fuzz/reference_conversion.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/gamedir.h"
#include "support/run.h"

namespace {

using gamedir::content;
using gamedir::expect_installed;
using gamedir::holds;
using gamedir::shown;

// ---- Faults ----------------------------------------------------------------

struct Fault {
    const char* what;
    int err;        // errno to fail with; 0 for a short write
    int code;       // the DOS code the installer must stop with
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.what; }

// Every errno of the mapping documented at the top of
// platform/posix/sysfile.cpp, with the code it must give.
const Fault MAPPING[] = {
    {"ENOENT", ENOENT, 2},          {"ENOTDIR", ENOTDIR, 3},     {"ENAMETOOLONG", ENAMETOOLONG, 3},
    {"ELOOP", ELOOP, 3},            {"EMFILE", EMFILE, 4},       {"ENFILE", ENFILE, 4},
    {"EACCES", EACCES, 5},          {"EPERM", EPERM, 5},         {"EISDIR", EISDIR, 5},
    {"EEXIST", EEXIST, 5},          {"EBUSY", EBUSY, 5},         {"ETXTBSY", ETXTBSY, 5},
    {"ENOSPC", ENOSPC, 101},        {"EDQUOT", EDQUOT, 101},     {"EFBIG", EFBIG, 101},
    {"a short write", 0, 101},      {"EROFS", EROFS, 150},       {"ENXIO", ENXIO, 152},
    {"ENODEV", ENODEV, 152},        {"EIO", EIO, 162},           {"anything else: EINVAL", EINVAL, 162},
#if HAVE_ENOMEDIUM
    {"ENOMEDIUM", ENOMEDIUM, 152},  // Linux
#endif
};

// One fault of each code, for the runs over every operation.
const Fault CLASSES[] = {
    {"file not found", ENOENT, 2},     {"path not found", ENOTDIR, 3}, {"too many files", EMFILE, 4},
    {"access denied", EACCES, 5},      {"disk full", ENOSPC, 101},     {"short write", 0, 101},
    {"write-protected", EROFS, 150},   {"not ready", ENXIO, 152},      {"general failure", EIO, 162},
};

std::vector<std::string> fault_env(const Fault& f, size_t op) {
    std::vector<std::string> env = {"FAULT_AT=" + std::to_string(op + 1)};
    env.push_back(f.err ? "FAULT_ERRNO=" + std::to_string(f.err) : "FAULT_SHORT=1");
    return env;
}

// ---- The operations as the shim logs them -----------------------------------

struct Op {
    std::string kind, name, to;   // to: the new name of a rename or link
};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool is(const Op& op, const char* kind, const char* name) { return op.kind == kind && lower(op.name) == name; }
bool is_rename(const Op& op, const char* from, const char* to) {
    return is(op, "rename", from) && lower(op.to) == to;
}

// Whether the one entry of each name is the same file (lstat: a link is
// taken as itself).
bool same_file(const std::string& dir, const char* a, const char* b) {
    std::vector<std::string> x = gamedir::entries(dir, a), y = gamedir::entries(dir, b);
    struct stat sa, sb;
    return x.size() == 1 && y.size() == 1 && lstat((dir + "/" + x[0]).c_str(), &sa) == 0 &&
           lstat((dir + "/" + y[0]).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string describe(const Op& op) { return op.kind + " " + op.name + (op.to.empty() ? "" : " " + op.to); }

size_t find_op(const std::vector<Op>& ops, const std::function<bool(const Op&)>& pred, size_t from = 0) {
    for (size_t i = from; i < ops.size(); ++i)
        if (pred(ops[i])) return i;
    return ops.size();
}

size_t find_last(const std::vector<Op>& ops, const std::function<bool(const Op&)>& pred) {
    for (size_t i = ops.size(); i-- > 0;)
        if (pred(ops[i])) return i;
    return ops.size();
}

// An open for reading that is closed again before anything is read: a look
// whether the file is there, whose failure says only "not there".
bool is_probe(const std::vector<Op>& ops, size_t i) {
    const Op& op = ops[i];
    if (op.kind != "open-read" && op.kind != "close") return false;
    if (op.kind == "close") {
        for (size_t j = i; j-- > 0;) {
            if (ops[j].name != op.name) continue;
            if (ops[j].kind == "read") return false;
            if (ops[j].kind == "open-read") return true;
            if (ops[j].kind == "open-write" || ops[j].kind == "write") return false;
        }
        return false;
    }
    for (size_t j = i + 1; j < ops.size(); ++j) {
        if (ops[j].name != op.name) continue;
        if (ops[j].kind == "read") return false;
        if (ops[j].kind == "close") return true;
    }
    return false;
}

// Whether the failure of this operation must stop the run with its own
// code.  Looks at a file (stat, the directory listing, a probe whether a
// file is there) only steer the run: for them the run must still keep
// everything safe, but may go on.  The directory is opened only to be
// synced, and that must succeed.
bool reported(const std::vector<Op>& ops, size_t i, const Fault& f) {
    static const std::set<std::string> KINDS = {"open-read", "open-write", "read", "write", "close",
                                                "fsync", "fdatasync", "fchmod", "fchown", "rename", "unlink"};
    const Op& op = ops[i];
    if (op.name == ".") return op.kind == "open-read" || op.kind == "fsync" || op.kind == "fdatasync";
    // The room kept for taking a swap back is removed where it may be: a
    // leftover of it holds nothing.
    if (lower(op.name).rfind("install.swp.", 0) == 0 && op.kind == "unlink") return false;
    if (!KINDS.count(op.kind) || is_probe(ops, i)) return false;
    return !(op.kind == "fchown" && f.err == EPERM);
}

// An operation by what it does and how often it was done before: the
// same operation met again (a read or write of the next buffer) may stop
// at another site.
std::string site_key(const std::vector<Op>& ops, size_t i) {
    int before = 0;
    for (size_t j = 0; j < i; ++j) before += describe(ops[j]) == describe(ops[i]);
    return describe(ops[i]) + " #" + std::to_string(before + 1);
}

const std::regex MESSAGE(R"(Runtime error (\d{3}) at ([0-9A-F]{4}:[0-9A-F]{4})\.\r\n)");

// ---- The fixture -----------------------------------------------------------

const char OLDER_BACKUP[] = "an older backup\r\n";
const char OLD_LAUNCHER[] = "an old launcher\r\n";

std::vector<std::string> fault_env(const Fault& f, size_t op, bool sticky) {
    std::vector<std::string> env = fault_env(f, op);
    if (sticky) env.push_back("FAULT_STICKY=1");
    return env;
}

// The entries of the three files that a run replaces, as snapshot shows
// them: kind, inode, mode, owner, link target and bytes.
std::vector<std::string> three_files(const std::string& dir) {
    std::vector<std::string> seen;
    for (const std::string& e : gamedir::snapshot(dir)) {
        const std::string name = e.substr(0, e.find(' '));
        for (const char* own : {"nethack.cnf", "net-cnf.bak", "nh.bat"})
            if (gamedir::same_ignoring_case(name, own)) seen.push_back(e);
    }
    return seen;
}

class Faults : public testing::Test {
protected:
    // A configuration larger than a file buffer, so that reads and writes
    // happen in the middle of the conversion as well as at its ends; and
    // its conversion, line by line.
    static void SetUpTestSuite() {
        std::vector<std::string> kept = {"# A configuration of many lines."};
        config_ = kept[0] + "\r\n";
        for (int i = 0; config_.size() < 3 * TEXT_BUFFER_SIZE; ++i) {
            std::string option = "OPTIONS=name:player" + std::to_string(i) + ",time,showexp";
            std::string comment = "# comment " + std::to_string(i);
            config_ += option + "\r\n" + comment + "\r\n";
            kept.push_back(option);
            kept.push_back(comment);
            if (i % 50 == 0) config_ += "GRAPHICS=1 2 3 \\\r\n 4 5 6\r\n";  // dropped, both lines
        }
        for (const char* added : {"OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}) kept.push_back(added);
        converted_ = expected::converted(kept);
    }

    static void prepare(const TempDir& dir, mode_t config_mode = 0644) {
        write_file(dir / "NETHACK.CNF", config_);
        chmod((dir / "NETHACK.CNF").c_str(), config_mode);
        write_file(dir / "NET-CNF.BAK", OLDER_BACKUP);
        write_file(dir / "NH.BAT", OLD_LAUNCHER);
    }

    static RunResult run(const TempDir& dir, std::vector<std::string> env) {
        RunOptions o;
        o.cwd = dir.path();
        o.input = "y";
        env.push_back("LD_PRELOAD=" FAULTSHIM_LIB);
        o.env = env;
        return run_detached(INSTALL_BIN, o);
    }

    static RunResult run_clean(const TempDir& dir) {
        RunOptions o;
        o.cwd = dir.path();
        o.input = "y";
        return run_detached(INSTALL_BIN, o);
    }

    // The operations of a whole run that goes well.
    static std::vector<Op> count_ops() {
        TempDir dir;
        prepare(dir);
        std::string log = dir.path() + ".log";
        RunResult r = run(dir, {"FAULT_LOG=" + log});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        expect_installed(dir.path(), config_, converted_);
        return ops_of(log);
    }

    // The operations that the shim logged, the log then removed.
    static std::vector<Op> ops_of(const std::string& log) {
        std::vector<Op> ops;
        std::istringstream in(read_file(log));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            Op op;
            words >> op.kind >> op.name >> op.to;
            // Where the rename is two steps (no renameat2), the link is the
            // rename, and the unlink of the old name after it is its end.
            if (!HAVE_RENAMEAT2 && op.kind == "link") op.kind = "rename";
            else if (!HAVE_RENAMEAT2 && op.kind == "unlink" && !ops.empty() && ops.back().kind == "rename" &&
                     ops.back().name == op.name)
                op.kind = "rename-end";
            ops.push_back(op);
        }
        std::remove(log.c_str());
        return ops;
    }

    // The run after a failure, a kill or a signal, with its cause gone: it
    // ends with 0, with the original as backup, whether the first run came
    // past its commit or not.
    static void expect_clean_run_installs(const TempDir& dir) {
        RunResult r = run_clean(dir);
        EXPECT_EQ(r.status, 0) << "the clean run: " << r.out << r.err;
        expect_installed(dir.path(), config_, converted_);
    }

    // Past the commit: the new files in place, the original as backup;
    // what was moved aside may wait for the next run.
    static void expect_committed(const TempDir& dir) {
        EXPECT_TRUE(holds(dir.path(), "nethack.cnf", converted_));
        EXPECT_TRUE(holds(dir.path(), "net-cnf.bak", config_));
        EXPECT_TRUE(holds(dir.path(), "nh.bat", expected::NH_BAT));
    }

    // The original is whole under NETHACK.CNF or NET-CNF.BAK.
    static void expect_original_kept(const TempDir& dir) {
        const std::optional<std::string> cnf = content(dir.path(), "nethack.cnf");
        const std::optional<std::string> bak = content(dir.path(), "net-cnf.bak");
        EXPECT_TRUE(cnf == config_ || bak == config_)
            << "the original is whole under one of its names: NETHACK.CNF holds " << shown(cnf) << ", NET-CNF.BAK "
            << shown(bak);
    }

    static std::string config_, converted_;
};

std::string Faults::config_, Faults::converted_;

// Where a run that goes well makes its swap.
struct SwapPoints {
    size_t marker;      // the marker is made
    size_t commit;      // the last rename (its link, where it is two steps)
    size_t committed;   // the directory sync after it: from here on a failure leaves the new state
};

SwapPoints swap_points(const std::vector<Op>& ops) {
    SwapPoints p;
    p.marker = find_op(ops, [](const Op& op) { return is(op, "open-write", "install.swp"); });
    p.commit = find_op(ops, [](const Op& op) { return is_rename(op, "nethack.new", "nethack.cnf"); });
    p.committed = find_op(ops, [](const Op& op) { return is(op, "fsync", "."); }, p.commit);
    return p;
}

// ---- Failures ----------------------------------------------------------------

// Every file operation of a whole run fails in turn, with one class of
// error; alone, or with every operation after it failing too, as on a disk
// gone bad, so that the undo fails as well.  A run that fails changes
// nothing, unless it failed past its commit, where it leaves the new
// state, or its undo failed too, where it leaves what the next run
// resolves.  Then a clean run installs.
class EveryOperation : public Faults, public testing::WithParamInterface<std::tuple<Fault, bool>> {};

TEST_P(EveryOperation, FailsWithoutAChangeAndTheNextRunInstalls) {
    const Fault& f = std::get<0>(GetParam());
    const bool sticky = std::get<1>(GetParam());
    const std::vector<Op> ops = count_ops();
    const SwapPoints swap = swap_points(ops);
    ASSERT_LT(swap.marker, swap.commit);
    ASSERT_LT(swap.committed, ops.size());
    // The look for the configuration: its open, and the fstat that tells
    // a file from a directory or a FIFO.
    const size_t first_look = find_op(ops, [](const Op& op) { return is(op, "open-read", "nethack.cnf"); });
    ASSERT_TRUE(first_look < ops.size() && is_probe(ops, first_look)) << "first a look for the configuration";
    ASSERT_TRUE(is(ops[first_look + 1], "fstat", "nethack.cnf"));

    std::map<std::string, std::string> site_of;   // operation -> site
    for (size_t i = 0; i < ops.size(); ++i) {
        if (f.err == 0 && ops[i].kind != "write") continue;
        SCOPED_TRACE("operation " + std::to_string(i + 1) + " (" + describe(ops[i]) + ")" +
                     (sticky ? " and every one after it" : ""));
        TempDir dir;
        prepare(dir);
        const std::vector<std::string> before = gamedir::snapshot(dir.path());
        RunResult r = run(dir, fault_env(f, i, sticky));
        const bool past_commit = sticky ? i > swap.commit : i > swap.committed;
        if (r.status == 0) {
            EXPECT_FALSE(reported(ops, i, f)) << "the failure must stop the run";
            expect_installed(dir.path(), config_, converted_);
            continue;
        }
        if (r.status == 1) {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("Error: Can't find NETHACK.CNF."), std::string::npos) << r.err;
            EXPECT_TRUE(i <= first_look + 1 && f.code < 150) << "only the look for the configuration says so";
        } else {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(r.out, m, MESSAGE)) << r.out << r.err;
            EXPECT_EQ(std::stoi(m[1]), r.status);
            EXPECT_EQ(r.err.find("Instalation complete."), std::string::npos);
            // Every look failing with "not found" from here on shows the
            // files the run read as gone: changed since, which is 5.
            const bool gone = sticky && (f.code == 2 || f.code == 3) && r.status == 5;
            if ((reported(ops, i, f) || sticky) && !gone) {
                EXPECT_EQ(r.status, f.code) << r.out << r.err;
            }
            if (reported(ops, i, f) && !sticky) {
                auto [it, fresh] = site_of.emplace(site_key(ops, i), m[2]);
                EXPECT_EQ(it->second, m[2].str()) << "one operation, one site: " << it->first;
            }
        }
        if (i == first_look) {
            EXPECT_EQ(r.status, f.code < 150 ? 1 : f.code) << "a device that fails is no missing file";
        }
        expect_original_kept(dir);
        if (past_commit) {
            expect_committed(dir);
        } else if (!sticky) {
            EXPECT_EQ(gamedir::snapshot(dir.path()), before) << "a run that fails changes nothing";
        }
        expect_clean_run_installs(dir);
    }

    if (sticky) return;
    // Each rename, delete and create stops at a site of its own.
    std::map<std::string, std::string> op_at;
    for (const auto& [op, site] : site_of) {
        const std::string kind = op.substr(0, op.find(' '));
        if (kind != "rename" && kind != "unlink" && kind != "open-write") continue;
        auto [it, fresh] = op_at.emplace(site, op);
        EXPECT_TRUE(fresh) << "\"" << op << "\" and \"" << it->second << "\" share the site " << site;
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, EveryOperation, testing::Combine(testing::ValuesIn(CLASSES), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Fault, bool>>& info) {
                             return case_name(std::get<0>(info.param).what) +
                                    (std::get<1>(info.param) ? "_and_all_after" : "_alone");
                         });

// What a rename meets where a file cannot be moved: a mount on it (EBUSY),
// an immutable file (EPERM), another's file in a sticky directory
// (EACCES).  Each rename of the swap meets each; the swap is taken back.
TEST_F(Faults, EveryRenameRefusedIsTakenBack) {
    const std::vector<Op> ops = count_ops();
    const Fault REFUSALS[] = {{"EBUSY", EBUSY, 5}, {"EPERM", EPERM, 5}, {"EACCES", EACCES, 5}};
    int renames = 0;
    for (size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].kind != "rename") continue;
        ++renames;
        for (const Fault& f : REFUSALS) {
            SCOPED_TRACE(describe(ops[i]) + ": " + f.what);
            TempDir dir;
            prepare(dir);
            const std::vector<std::string> before = gamedir::snapshot(dir.path());
            RunResult r = run(dir, fault_env(f, i));
            // Where the rename is two steps, a link refused with EPERM is a
            // file that may not be linked (protected hard links), which is
            // then renamed the plain way.
            if (!HAVE_RENAMEAT2 && f.err == EPERM) {
                EXPECT_EQ(r.status, 0) << r.out << r.err;
                expect_installed(dir.path(), config_, converted_);
                continue;
            }
            EXPECT_EQ(r.status, 5) << r.out << r.err;
            EXPECT_EQ(gamedir::snapshot(dir.path()), before) << "a run that fails changes nothing";
            expect_clean_run_installs(dir);
        }
    }
    EXPECT_EQ(renames, 5) << "the swap renames five times";
}

// One operation that must report what it meets: the first write of the new
// configuration, made to fail with each errno of the documented mapping.
TEST_F(Faults, EveryErrnoOfTheMappingGivesItsCode) {
    const std::vector<Op> ops = count_ops();
    const size_t write = find_op(ops, [](const Op& op) { return is(op, "write", "nethack.new"); });
    ASSERT_LT(write, ops.size());
    for (const Fault& f : MAPPING) {
        SCOPED_TRACE(f.what);
        TempDir dir;
        prepare(dir);
        const std::vector<std::string> before = gamedir::snapshot(dir.path());
        RunResult r = run(dir, fault_env(f, write));
        EXPECT_EQ(r.status, f.code) << r.out << r.err;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(r.out, m, MESSAGE)) << r.out;
        EXPECT_EQ(std::stoi(m[1]), f.code);
        EXPECT_EQ(gamedir::snapshot(dir.path()), before) << "a run that fails changes nothing";
    }
}

// The table above is the whole documented mapping: every errno that the
// comment at the top of platform/posix/sysfile.cpp names is in it.
TEST(FaultMapping, HoldsEveryDocumentedErrno) {
    std::istringstream source(read_file(SYSFILE_SOURCE));
    std::string comment;
    for (std::string line; std::getline(source, line) && line.rfind("//", 0) == 0;) comment += line + "\n";
    const size_t table = comment.find("errno to DOS codes");
    ASSERT_NE(table, std::string::npos) << "the mapping is documented at the top of " << SYSFILE_SOURCE;
    const std::string text = comment.substr(table);
    std::set<std::string> documented;
    const std::regex name(R"(\bE[A-Z0-9]{2,}\b)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
        documented.insert(it->str());
    ASSERT_FALSE(documented.empty());
    for (const std::string& e : documented) {
        if (e == "ENOMEDIUM" && !HAVE_ENOMEDIUM) continue;   // documented as Linux's
        bool tested = std::any_of(std::begin(MAPPING), std::end(MAPPING),
                                  [&](const Fault& f) { return e == f.what; });
        EXPECT_TRUE(tested) << e << " is documented but not injected";
    }
}

// ---- Kills -------------------------------------------------------------------

// The same for the runs after a first one: one whose configuration was
// converted and edited since, which keeps the backup and moves the
// converted file aside; and one that has only NH.BAT to write.  At every
// kill the original is the backup, whole; the recovery brings back the
// state before the killed run or, past its commit, the state after it.
TEST_F(Faults, KilledBeforeEveryOperationOfALaterRunTheNextRunRestoresOrFinishes) {
    struct Later {
        const char* what;
        std::string config;   // NETHACK.CNF as the run finds it
    };
    for (const Later& later : {Later{"converted and edited since", converted_ + "OPTIONS=number_pad\r\n"},
                               Later{"converted, with only NH.BAT to write", converted_}}) {
        SCOPED_TRACE(later.what);
        auto make = [&](const TempDir& dir) {
            write_file(dir / "NETHACK.CNF", later.config);
            write_file(dir / "NET-CNF.BAK", config_);
            write_file(dir / "NH.BAT", OLD_LAUNCHER);
        };
        const std::string after = reference::converted(later.config);
        TempDir counting;
        make(counting);
        const std::string log = counting.path() + ".log";
        ASSERT_EQ(run(counting, {"FAULT_LOG=" + log}).status, 0);
        const std::vector<Op> ops = ops_of(log);
        const size_t commit = find_last(ops, [](const Op& op) { return op.kind == "rename"; });
        ASSERT_LT(commit, ops.size());
        for (size_t i = 0; i < ops.size(); ++i) {
            SCOPED_TRACE("killed before operation " + std::to_string(i + 1) + " (" + describe(ops[i]) + ")");
            TempDir dir;
            make(dir);
            const std::vector<std::string> before = three_files(dir.path());
            RunResult r = run(dir, {"FAULT_KILL_AT=" + std::to_string(i + 1)});
            EXPECT_EQ(r.status, 128 + SIGKILL);
            EXPECT_TRUE(holds(dir.path(), "net-cnf.bak", config_)) << "the original stays the backup";

            RunResult recovery = run(dir, {"FAULT_KILL_ON=open-read:nethack.cnf"});
            EXPECT_EQ(recovery.status, 128 + SIGKILL) << recovery.out << recovery.err;
            if (i > commit) {
                EXPECT_TRUE(holds(dir.path(), "nethack.cnf", after));
                EXPECT_TRUE(holds(dir.path(), "nh.bat", expected::NH_BAT));
            } else {
                EXPECT_EQ(three_files(dir.path()), before) << "the state before the killed run";
            }
            EXPECT_TRUE(holds(dir.path(), "net-cnf.bak", config_));
            for (const char* name : {"nethack.old", "nh.old", "install.swp"})
                EXPECT_TRUE(holds(dir.path(), name, std::nullopt)) << name << " after the recovery";
            RunResult clean = run_clean(dir);
            EXPECT_EQ(clean.status, 0) << "the clean run: " << clean.out << clean.err;
            expect_installed(dir.path(), config_, after);
        }
    }
}

// SIGKILL before every operation, as a power loss leaves a run.  The next
// run's recovery, looked at by a kill at its first look at the
// configuration (just after the recovery), brings back the state before
// the killed run, or the state after it where that run had made its
// commit; then a clean run installs.
TEST_F(Faults, KilledBeforeEveryOperationTheNextRunRestoresOrFinishes) {
    const std::vector<Op> ops = count_ops();
    const SwapPoints swap = swap_points(ops);
    ASSERT_LT(swap.commit, ops.size());
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE("killed before operation " + std::to_string(i + 1) + " (" + describe(ops[i]) + ")");
        TempDir dir;
        prepare(dir);
        const std::vector<std::string> before = three_files(dir.path());
        RunResult r = run(dir, {"FAULT_KILL_AT=" + std::to_string(i + 1)});
        EXPECT_EQ(r.status, 128 + SIGKILL);
        expect_original_kept(dir);

        RunResult recovery = run(dir, {"FAULT_KILL_ON=open-read:nethack.cnf"});
        EXPECT_EQ(recovery.status, 128 + SIGKILL) << recovery.out << recovery.err;
        const bool past_commit = i > swap.commit;
        if (past_commit) {
            expect_committed(dir);
        } else {
            EXPECT_EQ(three_files(dir.path()), before) << "the state before the killed run";
        }
        for (const char* name : {"net-cnf.old", "nh.old", "install.swp"})
            EXPECT_TRUE(holds(dir.path(), name, std::nullopt)) << name << " after the recovery";
        expect_clean_run_installs(dir);
    }
}

// A signal that ends the program (SIGTERM), and the break (SIGINT), sent
// just before every operation: each acts before the swap or after it,
// never inside it, so the run leaves the state before or the state after.
// SIGTERM from the swap's start on waits until the swap is done, and then
// ends the program; a break until the commit takes the swap back and ends
// the run with 255, and one from the commit on finds the installation
// done, which then ends with 0.
TEST_F(Faults, SignalsActBeforeOrAfterTheSwapNeverInside) {
    const std::vector<Op> ops = count_ops();
    // Breaks and signals are held from the first operation after the new
    // launcher is closed, which is the swap's first look at the names.
    const size_t held = find_last(ops, [](const Op& op) { return is(op, "close", "nh.new"); }) + 1;
    const size_t commit = swap_points(ops).commit;
    ASSERT_LT(held, commit);
    ASSERT_LT(commit, ops.size());
    for (int sig : {SIGTERM, SIGINT}) {
        for (size_t i = 0; i < ops.size(); ++i) {
            SCOPED_TRACE(std::string(strsignal(sig)) + " before operation " + std::to_string(i + 1) + " (" +
                         describe(ops[i]) + ")");
            TempDir dir;
            prepare(dir);
            const std::vector<std::string> before = three_files(dir.path());
            RunResult r = run(dir, {"FAULT_SIGNAL_AT=" + std::to_string(i + 1), "FAULT_SIGNAL=" + std::to_string(sig)});
            const bool after = content(dir.path(), "nethack.cnf") == converted_;
            if (sig == SIGTERM) {
                EXPECT_EQ(r.status, 128 + SIGTERM) << r.out << r.err;
                EXPECT_EQ(after, i >= held) << "a signal from the swap's start on waits until it is done";
            } else {
                EXPECT_EQ(r.status, i < commit ? 255 : 0) << r.out << r.err;
                EXPECT_EQ(after, i >= commit) << "a break before the commit takes the swap back";
            }
            if (after) {
                expect_committed(dir);
            } else {
                EXPECT_EQ(three_files(dir.path()), before) << "before the swap: nothing changed";
            }
            for (const char* name : {"net-cnf.old", "nh.old", "install.swp"})
                EXPECT_TRUE(holds(dir.path(), name, std::nullopt)) << name;
            expect_clean_run_installs(dir);
        }
    }
}

// The break (SIGINT) that comes while the swap is under way waits until
// the swap is done; how the run then ends must match what it leaves: with
// 0 once the new files are in place, or with 255 only where nothing has
// changed.  A run that ends with anything but 0 changes nothing.
TEST_F(Faults, ABreakDuringTheSwapEndsWithAStatusThatMatchesTheFiles) {
    const std::vector<Op> ops = count_ops();
    const size_t held = find_last(ops, [](const Op& op) { return is(op, "close", "nh.new"); }) + 1;
    ASSERT_LT(held, ops.size());
    for (size_t i = held; i < ops.size(); ++i) {
        SCOPED_TRACE("SIGINT before operation " + std::to_string(i + 1) + " (" + describe(ops[i]) + ")");
        TempDir dir;
        prepare(dir);
        const std::vector<std::string> before = three_files(dir.path());
        RunResult r = run(dir, {"FAULT_SIGNAL_AT=" + std::to_string(i + 1), "FAULT_SIGNAL=" + std::to_string(SIGINT)});
        if (r.status == 0) {
            expect_installed(dir.path(), config_, converted_);
        } else {
            EXPECT_EQ(r.status, 255) << r.out << r.err;
            EXPECT_EQ(three_files(dir.path()), before) << "a run that ends with " << r.status << " changes nothing";
        }
    }
}

// Without a terminal the dialogue waits in the program until a key read or
// the end; a signal that ends the program while the configuration is read
// writes it first: every line shown before the signal is there.
// The dialogue up to and with the question, as a run answered "n" shows
// it: what goes out before the key read.
std::string dialogue_to_the_question() {
    TempDir dir;
    RunOptions answer_no;
    answer_no.cwd = dir.path();
    answer_no.input = "n";
    const std::string err = run_detached(INSTALL_BIN, answer_no).err;
    const size_t question = err.find("(y) ");
    return question == std::string::npos ? std::string() : err.substr(0, question + 4);
}

// A pipe of one page that takes room bytes more, and after them nothing:
// nobody reads it.
bool full_pipe(int (&fds)[2], size_t room) {
    if (pipe(fds) != 0) return false;
    const int PAGE = int(sysconf(_SC_PAGESIZE));
    if (fcntl(fds[1], F_SETPIPE_SZ, PAGE) != PAGE) return false;
    std::string filler(size_t(PAGE) - room, 'x');
    return write(fds[1], filler.data(), filler.size()) == ssize_t(filler.size());
}

// The installer in dir under the fault shim, with env, answered "y" from a
// file beside dir.
ChildSpec answering_y(const TempDir& dir, std::vector<std::string> env) {
    ChildSpec spec;
    spec.argv = {INSTALL_BIN};
    spec.cwd = dir.path();
    env.push_back("LD_PRELOAD=" FAULTSHIM_LIB);
    spec.env = env;
    write_file(dir / "keys", "y");
    spec.in = Stream::file(dir / "keys");
    return spec;
}

// The number of the first read of the configuration in a run that goes well.
size_t first_configuration_read(const std::vector<Op>& ops) {
    return find_op(ops, [](const Op& op) { return is(op, "read", "nethack.cnf"); });
}

TEST_F(Faults, AnEndingSignalWritesTheDialogueThatWaits) {
    const std::vector<Op> ops = count_ops();
    const size_t first_read = first_configuration_read(ops);
    ASSERT_LT(first_read, ops.size());
    const std::string question = dialogue_to_the_question();
    ASSERT_FALSE(question.empty());
    const std::string shown = question + "Y\n\nSaving NETHACK.CNF to NET-CNF.BAK\nScanning nethack.cnf file...\n";
    for (int sig : {SIGTERM, SIGHUP, SIGALRM, SIGUSR2, int(SIGRTMIN)}) {
        SCOPED_TRACE(strsignal(sig));
        TempDir dir;
        prepare(dir);
        RunResult r = run(dir, {"FAULT_SIGNAL_AT=" + std::to_string(first_read + 1), "FAULT_SIGNAL=" + std::to_string(sig)});
        EXPECT_EQ(r.status, 128 + sig);
        EXPECT_EQ(r.err, shown);
        expect_clean_run_installs(dir);
    }
}

// The same with standard error a full pipe that nobody reads: the text
// that waits cannot go, and the signal still ends the program.
TEST_F(Faults, AnEndingSignalEndsTheProgramThoughStandardErrorTakesNothing) {
    const std::vector<Op> ops = count_ops();
    const size_t first_read = first_configuration_read(ops);
    ASSERT_LT(first_read, ops.size());
    // The pipe is left room for what goes out before the key read.
    const size_t room = dialogue_to_the_question().size();
    ASSERT_GT(room, 0u);
    TempDir dir;
    prepare(dir);

    int pipe_fds[2];
    ASSERT_TRUE(full_pipe(pipe_fds, room));
    ChildSpec spec = answering_y(dir, {"FAULT_SIGNAL_AT=" + std::to_string(first_read + 1),
                                       "FAULT_SIGNAL=" + std::to_string(SIGTERM)});
    spec.out = Stream::null();
    spec.err = Stream::from_fd(pipe_fds[1]);
    pid_t pid = spawn(spec);
    close(pipe_fds[1]);
    // Killed and collected if it is still running then.
    std::optional<int> ended = wait_child_for(pid, std::chrono::seconds(10));
    close(pipe_fds[0]);
    ASSERT_TRUE(ended.has_value()) << "still running 10 s after its signal";
    EXPECT_EQ(*ended, 128 + SIGTERM);
    expect_clean_run_installs(dir);
}

// A failure inside the swap, whose message is bound for a full pipe that
// nobody reads: standard output, or standard error, where the dialogue
// that waits goes first.  The message goes out only once the swap is taken
// back and the signals are let in again: SIGTERM still ends the program,
// and nothing has changed.
TEST_F(Faults, AFailureInsideTheSwapEndsOnASignalThoughNobodyReadsItsMessage) {
    const std::vector<Op> ops = count_ops();
    const size_t commit = swap_points(ops).commit;
    ASSERT_LT(commit, ops.size());
    const size_t room = dialogue_to_the_question().size();
    ASSERT_GT(room, 0u);
    for (bool on_standard_error : {false, true}) {
        SCOPED_TRACE(on_standard_error ? "standard error full" : "standard output full");
        TempDir dir;
        prepare(dir);
        // Standard error takes the dialogue up to the question, then no more.
        int pipe_fds[2];
        ASSERT_TRUE(full_pipe(pipe_fds, on_standard_error ? room : 0));
        const std::string log = dir.path() + ".log";
        ChildSpec spec = answering_y(dir, {"FAULT_AT=" + std::to_string(commit + 1),
                                           "FAULT_ERRNO=" + std::to_string(EIO), "FAULT_LOG=" + log});
        const std::vector<std::string> before = gamedir::snapshot(dir.path());
        spec.out = on_standard_error ? Stream::null() : Stream::from_fd(pipe_fds[1]);
        spec.err = on_standard_error ? Stream::from_fd(pipe_fds[1]) : Stream::null();
        pid_t pid = spawn(spec);
        close(pipe_fds[1]);
        // The operation after the commit has failed (the log holds it) and
        // the swap is taken back: the program waits to write its message.
        auto taken_back = [&] {
            const std::string done = file_exists(log) ? read_file(log) : "";
            return size_t(std::count(done.begin(), done.end(), '\n')) > commit &&
                   gamedir::snapshot(dir.path()) == before;
        };
        for (int waited = 0; waited < 1000 && !taken_back(); ++waited) usleep(10000);
        usleep(100000);
        EXPECT_FALSE(child_ended(pid).has_value()) << "it waits on the full pipe";
        kill(pid, SIGTERM);
        std::optional<int> ended = wait_child_for(pid, std::chrono::seconds(10));
        close(pipe_fds[0]);
        unlink(log.c_str());
        ASSERT_TRUE(ended.has_value()) << "still running 10 s after its signal";
        EXPECT_EQ(*ended, 128 + SIGTERM);
        EXPECT_EQ(gamedir::snapshot(dir.path()), before) << "the failed swap is taken back";
        expect_clean_run_installs(dir);
    }
}

// A file system that refuses renameat2's flag (EINVAL): the backup's
// rename takes two steps, and the program is killed between them.  The
// next run takes the second name back, and the rest of the swap, and
// installs as if the killed run had not begun.
TEST_F(Faults, ARenameInTwoStepsCutShortIsTakenBackByTheNextRun) {
    const std::vector<Op> ops = count_ops();
    const size_t backup = find_op(ops, [](const Op& op) { return is_rename(op, "nethack.cnf", "net-cnf.bak"); });
    ASSERT_LT(backup, ops.size());
    // The rename refused where it is renameat2, then killed at the unlink
    // of the old name, which follows the link to the new one.
    std::vector<std::string> env = {"FAULT_KILL_ON=unlink:nethack.cnf"};
    if (HAVE_RENAMEAT2) {
        env.push_back("FAULT_AT=" + std::to_string(backup + 1));
        env.push_back("FAULT_ERRNO=" + std::to_string(EINVAL));
    }
    TempDir dir;
    prepare(dir);
    RunResult cut = run(dir, env);
    EXPECT_EQ(cut.status, 128 + SIGKILL);
    ASSERT_TRUE(same_file(dir.path(), "nethack.cnf", "net-cnf.bak")) << "not cut between the two steps";
    expect_clean_run_installs(dir);
}

// A kill at any moment leaves no temporary that others may open while it
// is written: it is the runner's alone until it is whole, and then gets
// the old file's rights (the configuration's here are 0644) or a new
// file's.
TEST_F(Faults, ATemporaryIsNeverOpenToOthersWhileItIsWritten) {
    const std::vector<Op> ops = count_ops();
    for (size_t i = 0; i < ops.size(); ++i) {
        SCOPED_TRACE("killed before operation " + std::to_string(i + 1) + " (" + describe(ops[i]) + ")");
        TempDir dir;
        prepare(dir, 0644);
        run(dir, {"FAULT_KILL_AT=" + std::to_string(i + 1)});
        for (const auto& [name, whole] : {std::pair<const char*, std::string>{"nethack.new", converted_},
                                          std::pair<const char*, std::string>{"nh.new", expected::NH_BAT}}) {
            for (const std::string& e : gamedir::entries(dir.path(), name)) {
                struct stat st;
                ASSERT_EQ(lstat((dir / e).c_str(), &st), 0);
                if (read_file(dir / e) != whole) {
                    EXPECT_EQ(st.st_mode & 077, 0u) << e << " may be opened by others before it is whole";
                }
            }
        }
    }
}

// Two runs at once would swap each other's files: while another holds the
// directory, with any lock, or a first run is stopped inside its hold, a
// second run ends with 32 and changes nothing, even where it finds a swap
// cut short, which the run that holds the directory may still be making.
TEST_F(Faults, ASecondRunAtOnceIsRefusedAndChangesNothing) {
    const std::vector<Op> ops = count_ops();
    const size_t inside = find_op(ops, [](const Op& op) { return is(op, "read", "nethack.cnf"); });
    ASSERT_LT(inside, ops.size());
    // The first rename: the swap is under way, the room for taking it back
    // is kept.
    const size_t swapping = find_op(ops, [](const Op& op) { return op.kind == "rename"; });
    ASSERT_LT(swapping, ops.size());
    struct Holder {
        const char* what;
        int lock;   // LOCK_SH or LOCK_EX by the test; 0: a first run, stopped
        bool cut;   // a swap cut short is there: the commit's two steps half made
        size_t stop = 0;   // where the first run is stopped: before this operation
    };
    for (const Holder& h : {Holder{"a shared lock", LOCK_SH, false}, Holder{"an exclusive lock", LOCK_EX, false},
                            Holder{"an exclusive lock, a swap cut short there", LOCK_EX, true},
                            Holder{"a first run, stopped inside its hold", 0, false, inside},
                            Holder{"a first run, stopped inside its swap", 0, false, swapping}}) {
        SCOPED_TRACE(h.what);
        TempDir dir;
        prepare(dir);
        if (h.cut) {
            write_file(dir / "NETHACK.NEW", converted_);
            write_file(dir / "INSTALL.SWP", "");
            ASSERT_EQ(rename((dir / "NETHACK.CNF").c_str(), (dir / "NET-CNF.BAK").c_str()), 0);
            ASSERT_EQ(link((dir / "NETHACK.NEW").c_str(), (dir / "NETHACK.CNF").c_str()), 0);
        }
        int held = -1;
        pid_t first = -1;
        if (h.lock != 0) {
            held = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
            ASSERT_GE(held, 0);
            ASSERT_EQ(flock(held, h.lock), 0);
        } else {
            ChildSpec spec;
            spec.argv = {INSTALL_BIN};
            spec.cwd = dir.path();
            spec.env = {"LD_PRELOAD=" FAULTSHIM_LIB, "FAULT_SIGNAL_AT=" + std::to_string(h.stop + 1),
                        "FAULT_SIGNAL=" + std::to_string(SIGSTOP)};
            write_file(dir.path() + ".keys", "y");
            spec.in = Stream::file(dir.path() + ".keys");
            spec.out = Stream::null();
            spec.err = Stream::null();
            first = spawn(spec);
            int status = 0;
            ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
            ASSERT_TRUE(WIFSTOPPED(status)) << "the first run stops inside its hold";
        }
        const std::vector<std::string> before = gamedir::snapshot(dir.path());
        RunResult r = run_clean(dir);
        EXPECT_EQ(r.status, 32) << "sharing violation" << r.out << r.err;
        EXPECT_TRUE(std::regex_match(r.out, MESSAGE)) << r.out;
        EXPECT_EQ(gamedir::snapshot(dir.path()), before) << "the second run changes nothing";
        if (held >= 0) close(held);
        if (first > 0) {
            kill(first, SIGCONT);
            EXPECT_EQ(wait_child(first), 0) << "the first run goes on and installs";
            std::remove((dir.path() + ".keys").c_str());
            expect_installed(dir.path(), config_, converted_);
        }
        // The directory is free again once the other run ends.  Where a
        // first run has installed, or the commit was half made (the new
        // configuration is in place), the backup stays the original.
        expect_clean_run_installs(dir);
    }
}

// Where the owner cannot be given (EPERM without privilege, EINVAL for an
// owner that has no number in a user namespace), the file stays the
// runner's and the run installs.
TEST_F(Faults, AnOwnerThatCannotBeGivenIsNoFailure) {
    const std::vector<Op> ops = count_ops();
    const size_t chown_at = find_op(ops, [](const Op& op) { return op.kind == "fchown"; });
    ASSERT_LT(chown_at, ops.size());
    for (int err : {EPERM, EINVAL}) {
        SCOPED_TRACE(strerror(err));
        TempDir dir;
        prepare(dir);
        RunResult r = run(dir, {"FAULT_AT=" + std::to_string(chown_at + 1), "FAULT_ERRNO=" + std::to_string(err)});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        expect_installed(dir.path(), config_, converted_);
    }
}

// A read-only configuration, and a run that stops before the swap, by a
// kill or a full disk: the temporary it leaves has the old file's rights,
// yet the next run replaces it and installs.
TEST_F(Faults, ALeftoverOfAReadOnlyConfigurationIsReplaced) {
    const std::vector<Op> ops = count_ops();
    const size_t swap = swap_points(ops).marker;
    ASSERT_LT(swap, ops.size());
    const Fault disk_full = {"disk full", ENOSPC, 101};
    for (size_t i = 0; i <= swap; ++i) {
        for (bool kill : {true, false}) {
            SCOPED_TRACE(std::string(kill ? "killed at" : "disk full at") + " operation " + std::to_string(i + 1) +
                         " (" + describe(ops[i]) + ")");
            TempDir dir;
            prepare(dir, 0444);
            RunResult r = run(dir, kill ? std::vector<std::string>{"FAULT_KILL_AT=" + std::to_string(i + 1)}
                                        : fault_env(disk_full, i));
            if (r.status == 0) continue;  // a failed look that changed nothing
            EXPECT_TRUE(holds(dir.path(), "nethack.cnf", config_)) << "nothing changes before the swap";
            RunResult clean = run_clean(dir);
            EXPECT_EQ(clean.status, 0) << "the clean run: " << clean.out << clean.err;
            expect_installed(dir.path(), config_, converted_);
        }
    }
}

// ---- Order -------------------------------------------------------------------

// Both new files are written whole and made durable under their temporary
// names before the swap; the marker is made and made durable before the
// first rename; the renames come in the order of the swap, each made
// durable before the next; what was moved aside is deleted only after the
// commit, and the marker last.  No file is ever opened for writing under
// the name it ends up with.
TEST_F(Faults, TheSwapComesInItsOrderEachStepDurableBeforeTheNext) {
    const std::vector<Op> ops = count_ops();
    for (const Op& op : ops)
        for (const char* name : {"nethack.cnf", "net-cnf.bak", "nh.bat"})
            EXPECT_FALSE(is(op, "open-write", name)) << "written through its final name: " << describe(op);

    auto op_on = [&](const char* kind, const char* name) {
        return [=](const Op& op) { return is(op, kind, name); };
    };
    const size_t marker = swap_points(ops).marker;
    ASSERT_LT(marker, ops.size());
    for (const char* name : {"nethack.new", "nh.new"}) {
        SCOPED_TRACE(name);
        const size_t last_write = find_last(ops, op_on("write", name));
        const size_t synced = find_last(ops, op_on("fsync", name));
        const size_t closed = find_last(ops, op_on("close", name));
        ASSERT_LT(last_write, ops.size());
        ASSERT_LT(synced, ops.size()) << "made durable";
        EXPECT_LT(last_write, synced);
        EXPECT_LT(synced, closed);
        EXPECT_LT(closed, marker) << "complete before the swap";
    }
    const size_t marker_synced = find_op(ops, op_on("fsync", "."), marker);
    const struct {
        const char* from;
        const char* to;
    } SWAP[] = {{"net-cnf.bak", "net-cnf.old"}, {"nh.bat", "nh.old"}, {"nh.new", "nh.bat"},
                {"nethack.cnf", "net-cnf.bak"}, {"nethack.new", "nethack.cnf"}};
    size_t after = marker_synced;
    ASSERT_LT(after, ops.size()) << "the marker is made durable";
    for (const auto& step : SWAP) {
        SCOPED_TRACE(std::string(step.from) + " to " + step.to);
        const size_t renamed = find_op(ops, [&](const Op& op) { return is_rename(op, step.from, step.to); }, after);
        ASSERT_LT(renamed, ops.size()) << "in its turn";
        after = find_op(ops, op_on("fsync", "."), renamed);
        ASSERT_LT(after, ops.size()) << "made durable before the next";
    }
    const size_t commit = after;
    EXPECT_GT(find_op(ops, [](const Op& op) { return op.kind == "unlink"; }, marker), commit)
        << "nothing is deleted inside the swap";
    const size_t old_backup = find_op(ops, op_on("unlink", "net-cnf.old"), commit);
    const size_t old_launcher = find_op(ops, op_on("unlink", "nh.old"), commit);
    const size_t marker_gone = find_op(ops, op_on("unlink", "install.swp"), commit);
    ASSERT_LT(old_backup, ops.size());
    ASSERT_LT(old_launcher, ops.size());
    ASSERT_LT(marker_gone, ops.size());
    EXPECT_LT(old_backup, marker_gone);
    EXPECT_LT(old_launcher, marker_gone);
    EXPECT_LT(find_op(ops, op_on("fsync", "."), std::max(old_backup, old_launcher)), marker_gone)
        << "the deletes are durable before the marker goes";
    EXPECT_LT(find_op(ops, op_on("fsync", "."), marker_gone), ops.size());
}

// The names are settled under the hold on the directory, in one pass over
// it, and from then on each is taken to what that pass found: the
// directory itself is not looked at again, only synced after the renames.
TEST_F(Faults, UnderTheHoldTheDirectoryIsReadOnceAndThenOnlySynced) {
    const std::vector<Op> ops = count_ops();
    const size_t held = find_op(ops, [](const Op& op) { return is(op, "flock", "."); });
    ASSERT_LT(held, ops.size());
    // A pass: an opendir and its reads, or reads of the held directory's
    // descriptor from its start (getdents64).
    int passes = 0;
    bool reading = false;
    for (size_t i = held + 1; i < ops.size(); ++i) {
        const Op& op = ops[i];
        if (op.name != ".") {
            reading = false;
            continue;
        }
        if (op.kind == "opendir" || (op.kind == "readdir" && !reading)) ++passes;
        reading = op.kind == "opendir" || op.kind == "readdir";
        EXPECT_TRUE(op.kind == "opendir" || op.kind == "readdir" || op.kind == "closedir" || op.kind == "fsync")
            << describe(op);
    }
    EXPECT_EQ(passes, 1);
}

// Each name is looked up once, in the one read of the directory: a name
// that no entry had then is not looked at again (the swap's own names, the
// temporaries, the marker), and NETHACK.CNF is opened only by the look
// whether it can be read and by its reading.
TEST_F(Faults, EachNameIsLookedUpOnce) {
    const std::vector<Op> ops = count_ops();
    const size_t held = find_op(ops, [](const Op& op) { return is(op, "flock", "."); });
    ASSERT_LT(held, ops.size());
    for (size_t i = held + 1; i < ops.size(); ++i) {
        const Op& op = ops[i];
        if (op.kind != "stat" && op.kind != "lstat") continue;
        for (const char* absent : {"net-cnf.old", "nethack.old", "nh.old", "nethack.new", "nh.new", "install.swp"})
            EXPECT_NE(lower(op.name), absent) << "a look at a name that no entry had: " << describe(op);
    }
    const auto opens = std::count_if(ops.begin(), ops.end(), [](const Op& op) { return is(op, "open-read", "nethack.cnf"); });
    EXPECT_EQ(opens, 2) << "the look whether it can be read, and its reading";
}

// ---- The shim covers the installer ----------------------------------------

// The C library's calls that touch files, by name.
const std::set<std::string> FILE_CALLS = {
    "open", "open64", "openat", "openat64", "__open_2", "__open64_2", "__openat_2", "__openat64_2",
    "creat", "creat64", "close", "close_range", "dup", "dup2", "dup3", "fcntl", "fcntl64",
    "read", "__read_chk", "pread", "pread64", "readv", "preadv", "write", "pwrite", "pwrite64", "writev",
    "pwritev", "lseek", "lseek64", "ftruncate", "ftruncate64", "truncate", "truncate64", "fsync",
    "fdatasync", "sync_file_range", "syncfs", "fallocate", "posix_fallocate", "copy_file_range",
    "sendfile", "fchmod", "fchown", "chmod", "chown", "lchown", "fchmodat", "fchownat", "stat", "lstat",
    "fstat", "fstatat", "stat64", "lstat64", "fstat64", "fstatat64", "statx", "__xstat", "__lxstat",
    "__fxstat", "__fxstatat", "__xstat64", "__lxstat64", "__fxstat64", "__fxstatat64", "access",
    "faccessat", "euidaccess", "eaccess", "readlink", "readlinkat", "realpath", "opendir", "fdopendir",
    "readdir", "readdir64", "readdir_r", "scandir", "scandirat", "getdents64", "closedir", "mkdir",
    "mkdirat", "rmdir", "rename", "renameat", "renameat2", "link", "linkat", "symlink", "symlinkat",
    "unlink", "unlinkat", "remove", "mknod", "mknodat", "mkfifo", "mkfifoat", "utime", "utimes",
    "utimensat", "futimens", "flock", "lockf", "fopen", "fopen64", "freopen", "fdopen", "mkstemp",
    "mkostemp", "tmpfile", "chdir", "fchdir",
};

// The dynamic symbols of an ELF file that nm lists with these options.
std::set<std::string> dynamic_symbols(const std::string& file, const char* which) {
    std::string command = std::string("nm -D --format=posix ") + which + " '" + file + "'";
    FILE* p = popen(command.c_str(), "r");
    std::set<std::string> names;
    if (!p) return names;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        std::string name = line;
        name = name.substr(0, name.find_first_of(" @\n"));
        if (!name.empty()) names.insert(name);
    }
    EXPECT_EQ(pclose(p), 0) << command;
    return names;
}

TEST(FaultShim, WrapsEveryFileCallTheInstallerImports) {
    const std::set<std::string> imports = dynamic_symbols(INSTALL_BIN, "--undefined-only");
    const std::set<std::string> wrapped = dynamic_symbols(FAULTSHIM_LIB, "--defined-only");
    ASSERT_TRUE(imports.count("read") && imports.count("write")) << "the imports are read";
    for (const std::string& name : imports) {
        if (FILE_CALLS.count(name)) {
            EXPECT_TRUE(wrapped.count(name)) << name << " is not wrapped by the fault shim";
        }
    }
}

}  // namespace
