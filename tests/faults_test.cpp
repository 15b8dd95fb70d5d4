// Every file operation of a whole installation made to fail in turn, with
// every class of error: the exit status is the DOS code, the message names
// a site of its own, and the old configuration always survives.
#include <gtest/gtest.h>

#include <errno.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run.h"

namespace {

struct Fault {
    const char* what;
    int err;        // errno to fail with; 0 for a short write
    int code;       // the DOS code the installer must stop with
};

const Fault FAULTS[] = {
    {"file not found", ENOENT, 2},     {"path not found", ENOTDIR, 3}, {"too many files", EMFILE, 4},
    {"access denied", EACCES, 5},      {"disk full", ENOSPC, 101},     {"short write", 0, 101},
    {"write-protected", EROFS, 150},   {"not ready", ENOMEDIUM, 152},  {"general failure", EIO, 162},
};

struct Op {
    std::string kind, name;
};

// A configuration larger than a file buffer, so that reads and writes
// happen in the middle of the conversion as well as at its ends.
std::string big_config() {
    std::string s = "# A configuration of many lines.\r\n";
    for (int i = 0; s.size() < 200000; ++i) {
        s += "OPTIONS=name:player" + std::to_string(i) + ",time,showexp\r\n";
        s += "# comment " + std::to_string(i) + "\r\n";
        if (i % 50 == 0) s += "GRAPHICS=1 2 3 \\\r\n 4 5 6\r\n";
    }
    return s;
}

class Faults : public testing::Test {
protected:
    static void SetUpTestSuite() { config_ = big_config(); }

    static void prepare(const TempDir& dir) {
        write_file(dir / "NETHACK.CNF", config_);
        write_file(dir / "NET-CNF.BAK", "an older backup\r\n");
    }

    static RunResult run(const TempDir& dir, std::vector<std::string> env) {
        RunOptions o;
        o.cwd = dir.path();
        o.input = "y";
        env.push_back("LD_PRELOAD=" FAULTSHIM_LIB);
        o.env = env;
        return run_detached(INSTALL_BIN, o);
    }

    static std::vector<Op> count_ops() {
        TempDir dir;
        prepare(dir);
        std::string log = dir.path() + ".log";
        RunResult r = run(dir, {"FAULT_LOG=" + log});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::vector<Op> ops;
        std::istringstream in(read_file(log));
        for (Op op; in >> op.kind >> op.name;) ops.push_back(op);
        std::remove(log.c_str());
        return ops;
    }

    static std::string config_;
};

std::string Faults::config_;

TEST_F(Faults, EveryOperationFailsInTurnWithEveryCode) {
    const std::vector<Op> ops = count_ops();
    ASSERT_GT(ops.size(), 12u) << "probes, delete, rename, opens, reads, writes, closes";

    // The probes: an open for reading closed at once without a read.
    auto is_probe_open = [&](size_t i) {
        return ops[i].kind == "open-read" && i + 1 < ops.size() && ops[i + 1].kind == "close" &&
               ops[i + 1].name == ops[i].name;
    };
    auto is_probe_close = [&](size_t i) { return i > 0 && ops[i].kind == "close" && is_probe_open(i - 1); };
    // What check a failure stops at: a buffered write that a close makes
    // stops at the close.
    auto operation = [&](size_t i) {
        if (ops[i].kind == "write" && i + 1 < ops.size() && ops[i + 1].kind == "close") return "close " + ops[i].name;
        return ops[i].kind + " " + ops[i].name;
    };

    const std::regex message(R"(Runtime error (\d{3}) at ([0-9A-F]{4}:[0-9A-F]{4})\.\r\n)");
    std::map<std::string, std::string> site_of;   // operation -> site
    std::string rename_site;
    struct ProbeFailure {
        size_t op;
        std::string site;
    };
    std::vector<ProbeFailure> backup_probe_sites;

    for (size_t i = 0; i < ops.size(); ++i) {
        for (const Fault& f : FAULTS) {
            if (f.err == 0 && ops[i].kind != "write") continue;
            SCOPED_TRACE("operation " + std::to_string(i + 1) + " (" + ops[i].kind + " " + ops[i].name + "), " + f.what);
            TempDir dir;
            prepare(dir);
            std::vector<std::string> env = {"FAULT_AT=" + std::to_string(i + 1)};
            env.push_back(f.err ? "FAULT_ERRNO=" + std::to_string(f.err) : "FAULT_SHORT=1");
            RunResult r = run(dir, env);

            // Nothing is ever lost.
            std::string kept = file_exists(dir / "NETHACK.CNF") ? read_file(dir / "NETHACK.CNF") : "";
            std::string backup = file_exists(dir / "NET-CNF.BAK") ? read_file(dir / "NET-CNF.BAK") : "";
            EXPECT_TRUE(kept == config_ || backup == config_) << "the old configuration survives";

            std::smatch m;
            if (i == 0) {
                // The probe for NETHACK.CNF cannot open it: no configuration.
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.out, "");
                EXPECT_NE(r.err.find("Error: Can't find NETHACK.CNF."), std::string::npos);
                EXPECT_EQ(kept, config_);
            } else if (is_probe_close(i)) {
                // A probe takes only the open's code: a close is not tested.
                EXPECT_EQ(r.status, 0) << r.out;
            } else if (is_probe_open(i)) {
                // No backup seen, so none deleted: the rename onto it fails.
                EXPECT_EQ(r.status, 5);
                ASSERT_TRUE(std::regex_match(r.out, m, message)) << r.out;
                backup_probe_sites.push_back({i, m[2]});
                EXPECT_EQ(kept, config_) << "nothing changed";
            } else {
                EXPECT_EQ(r.status, f.code) << r.out << r.err;
                ASSERT_TRUE(std::regex_match(r.out, m, message)) << r.out;
                EXPECT_EQ(std::stoi(m[1]), f.code);
                std::string op = operation(i);
                auto [it, fresh] = site_of.emplace(op, m[2]);
                EXPECT_EQ(it->second, m[2].str()) << "one operation, one site";
                if (ops[i].kind == "rename" && ops[i].name == "NETHACK.CNF") rename_site = m[2];
                EXPECT_EQ(r.err.find("Instalation complete."), std::string::npos);
            }
        }
    }

    // Different operations stop at different sites.
    std::map<std::string, std::string> op_at;
    for (const auto& [op, site] : site_of) {
        auto [it, fresh] = op_at.emplace(site, op);
        EXPECT_TRUE(fresh) << "\"" << op << "\" and \"" << it->second << "\" share the site " << site;
    }
    EXPECT_GE(site_of.size(), 10u);
    ASSERT_FALSE(backup_probe_sites.empty());
    for (const auto& p : backup_probe_sites) EXPECT_EQ(p.site, rename_site) << "stopped at the rename";
}

}  // namespace
