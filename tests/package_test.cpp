// The archives that users download, as cpack makes them, unpacked and
// looked at as a user finds them: each is named with the project's version;
// the DOS ZIP unzips straight into the game directory (8.3 names, CR LF
// text, no folder), and the POSIX tar.gz holds the programs of its
// processor, linked statically and stripped, and the user's README with
// every file it links.  Its programs are looked at from outside: what
// file(1) says of them; they answer --help, convert the sample to the bytes
// of the x86_64 build, and wayfarer paints in a pseudo-terminal; and
// where they run natively, also in an empty root, with no terminfo.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "menu_screen.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/run.h"
#include "support/skip.h"

namespace fs = std::filesystem;

namespace {

// ---- Making and unpacking the archives ------------------------------------

// The one file in dir whose name ends in suffix.
std::string only_file_ending(const std::string& dir, const std::string& suffix) {
    std::vector<std::string> found;
    for (const std::string& name : list_dir(dir))
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(dir + "/" + name);
    if (found.size() != 1) throw std::runtime_error("not one *" + suffix + " in " + dir);
    return found[0];
}

RunResult run_in(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                 const std::string& input = "") {
    RunOptions o;
    o.cwd = dir;
    o.args = args;
    o.input = input;
    return run_detached(program, o);
}

// The archive's entries, as "cmake -E tar" lists them (libarchive: ZIP too).
std::set<std::string> entries(const std::string& archive) {
    RunResult r = run_in("/", CMAKE_BIN, {"-E", "tar", "tf", archive});
    if (r.status != 0) throw std::runtime_error("cannot list " + archive + ": " + r.err);
    std::set<std::string> names;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) names.insert(line);
    return names;
}

// The archives come from the test make_packages, which runs first.
class Archives : public testing::Test {
protected:
    // Unpacks the archive into a folder of this test's own, and gives it.
    std::string unpack(const std::string& archive) {
        RunResult r = run_in(scratch_.path(), CMAKE_BIN, {"-E", "tar", "xf", archive});
        if (r.status != 0) throw std::runtime_error("cannot unpack " + archive + ": " + r.err);
        return scratch_.path();
    }

    TempDir scratch_;
};

// ---- What the files are ------------------------------------------------------

// Every line ends in CR LF, and no CR or LF stands alone.
bool crlf_text(const std::string& t) {
    if (t.size() < 2 || t.compare(t.size() - 2, 2, "\r\n") != 0) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n')) return false;
        if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) return false;
    }
    return true;
}

// ---- The DOS archive -----------------------------------------------------------

const std::string ARCHIVE_STEM = "glyphix-tools-" GLYPHIX_VERSION;

TEST_F(Archives, DosZipHoldsTheProgramsAndReadMeIn83NamesWithNoFolder) {
    // Without the DOS build there is no ZIP; the configuration said so,
    // and fails under GLYPHIX_COMPLETE (the test script and CI).
    if (!DOS_BUILT) GTEST_SKIP() << "the DOS programs are not built";
    std::string zip = only_file_ending(PACKAGE_DIR, ".zip");
    EXPECT_EQ(fs::path(zip).filename(), ARCHIVE_STEM + "-dos.zip");
    const std::set<std::string> expected = {"INSTALL.COM", "PALETTE.COM", "READ.ME", "WAYFARER.COM"};
    EXPECT_EQ(entries(zip), expected);
    const std::regex eight_three("[A-Z0-9_-]{1,8}(\\.[A-Z0-9_-]{1,3})?");
    for (const std::string& name : entries(zip)) EXPECT_TRUE(std::regex_match(name, eight_three)) << name;

    std::string dir = unpack(zip);
    for (const char* program : {"INSTALL.COM", "WAYFARER.COM", "PALETTE.COM"})
        EXPECT_EQ(read_file(dir + "/" + program), read_file(std::string(DIST_DIR) + "/" + program)) << program;
    std::string readme = read_file(dir + "/READ.ME");
    EXPECT_TRUE(crlf_text(readme)) << "READ.ME must have DOS line ends";
    EXPECT_TRUE(std::all_of(readme.begin(), readme.end(), [](char c) { return uint8_t(c) < 0x80; }))
        << "READ.ME must be plain ASCII";
    EXPECT_NE(readme.find("call nh -%role%"), std::string::npos) << "the batch example passes the role on";
}

// ---- The POSIX archive ---------------------------------------------------------

const char* const PROGRAMS[] = {"install", "wayfarer", "palette"};
const std::string POSIX_TOP = ARCHIVE_STEM + "-posix-" SYSTEM_NAME "-" SYSTEM_PROCESSOR;
constexpr uintmax_t PROGRAM_SIZE_GOAL = 1 << 20;   // bytes, each program, stripped

// The files that a Markdown text links by a relative path, such as
// ![a picture](pictures/x.png): no address, no anchor.
std::set<std::string> relative_links(const std::string& markdown) {
    std::set<std::string> links;
    const std::regex link("\\]\\(([^)#]+)\\)");
    for (std::sregex_iterator m(markdown.begin(), markdown.end(), link), end; m != end; ++m)
        if ((*m)[1].str().find("://") == std::string::npos) links.insert((*m)[1].str());
    return links;
}

// What file(1) says of the programs of each processor, as uname -m names
// it, and for 32-bit ARM what readelf says of its floating point and of
// the architecture: ARMv5T, soft float (Debian armel), which every ARM
// Linux runs.
struct Processor {
    const char* name;
    const char* file_says;
    std::vector<std::pair<std::vector<std::string>, std::string>> readelf_says;
};
const Processor PROCESSORS[] = {
    {"x86_64", "x86-64", {}},
    {"i686", "Intel 80386", {}},
    {"aarch64", "ARM aarch64", {}},
    {"arm", "ARM, EABI5", {{{"-h"}, "soft-float ABI"}, {{"-A"}, "Tag_CPU_arch: v5T"}}},
    {"s390x", "IBM S/390", {}},
};

const Processor& this_processor() {
    for (const Processor& p : PROCESSORS)
        if (std::string(p.name) == SYSTEM_PROCESSOR) return p;
    throw std::runtime_error("no description of the processor " SYSTEM_PROCESSOR);
}

// The archive's folder, unpacked.
class PosixArchive : public Archives {
protected:
    void SetUp() override {
        tgz_ = only_file_ending(PACKAGE_DIR, ".tar.gz");
        dir_ = unpack(tgz_) + "/" + POSIX_TOP;
    }

    std::string program(const char* name) const { return dir_ + "/" + name; }

    std::string tgz_, dir_;
};

// The files a run of install leaves in a game directory that held the
// sample configuration, with its status.
struct Installed {
    int status;
    std::map<std::string, std::string> files;
    bool operator==(const Installed&) const = default;
};

void PrintTo(const Installed& i, std::ostream* os) {
    *os << "status " << i.status << ", files";
    for (const auto& [name, bytes] : i.files) *os << " " << name << " (" << bytes.size() << " bytes)";
}

Installed read_game_dir(int status, const std::string& dir) {
    Installed i{status, {}};
    for (const std::string& name : list_dir(dir)) i.files[name] = read_file(dir + "/" + name);
    return i;
}

Installed install_sample(const std::string& install) {
    TempDir game;
    write_file(game / "NETHACK.CNF", read_file(SAMPLE_CNF));
    RunResult r = run_in(game.path(), install, {}, "y");
    return read_game_dir(r.status, game.path());
}

TEST_F(PosixArchive, HoldsTheProgramsAndTheUsersReadmeWithWhatItLinks) {
    EXPECT_EQ(fs::path(tgz_).filename(), POSIX_TOP + ".tar.gz");
    std::set<std::string> files;
    for (const std::string& e : entries(tgz_))
        if (e.back() != '/') files.insert(e);
    for (const char* file : {"README.md", "install", "palette", "wayfarer"})
        EXPECT_EQ(files.count(POSIX_TOP + "/" + file), 1u) << file;

    std::string readme = read_file(dir_ + "/README.md");
    EXPECT_EQ(readme, read_file(USER_README)) << "the user's README, not the developer's";
    std::set<std::string> links = relative_links(readme);
    EXPECT_FALSE(links.empty()) << "the README shows its pictures";
    for (const std::string& link : links) {
        EXPECT_EQ(files.count(POSIX_TOP + "/" + link), 1u) << "the README links " << link << ", which is not in the archive";
        if (file_exists(dir_ + "/" + link)) {
            EXPECT_EQ(read_file(dir_ + "/" + link), read_file(PICTURES_DIR "/" + fs::path(link).filename().string()))
                << link;
        }
    }
    // Nothing beyond the programs, the README and what it links.
    EXPECT_EQ(files.size(), 4 + links.size());
}

TEST_F(PosixArchive, TheProgramsAreStaticStrippedAndForThisProcessor) {
    const Processor& p = this_processor();
    for (const char* name : PROGRAMS) {
        const std::string path = program(name);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0) << name;
        EXPECT_TRUE(st.st_mode & S_IXUSR) << name << " is not executable";
        EXPECT_LE(uintmax_t(st.st_size), PROGRAM_SIZE_GOAL) << name;
        RunResult file = run_in("/", "file", {"-b", path});
        if (file.status == EXIT_NO_PROGRAM) SKIP_OR_FAIL_UNDER_CI("no file(1) to look at the programs (Debian: file)");
        EXPECT_NE(file.out.find("statically linked"), std::string::npos) << name << ": " << file.out;
        EXPECT_NE(file.out.find(p.file_says), std::string::npos) << name << ": " << file.out;
        EXPECT_NE(file.out.find(", stripped"), std::string::npos) << name << ": " << file.out;
        for (const auto& [options, says] : p.readelf_says) {
            std::vector<std::string> args = options;
            args.push_back(path);
            RunResult readelf = run_in("/", "readelf", args);
            EXPECT_NE(readelf.out.find(says), std::string::npos) << name << ": readelf " << options[0] << "\n"
                                                                 << readelf.out;
        }
    }
}

// The developer's README gives each static program's size for each
// processor, as g++ 12 makes them in the default build type: the archive's
// programs have them, each column its processor's.
TEST_F(PosixArchive, TheReadmeGivesTheProgramsSizes) {
    if (std::string(COMPILER_MAJOR) != "GNU 12" || std::string(BUILD_TYPE) != "RelWithDebInfo")
        GTEST_SKIP() << "the README gives the sizes that g++ 12 makes in the default build type; this build is "
                     << COMPILER_MAJOR << ", " << BUILD_TYPE;
    std::istringstream readme(read_file(README_SOURCE));
    std::vector<std::string> columns;
    std::map<std::string, std::vector<std::string>> rows;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("| Program | x86_64 |", 0) == 0) {
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '|');) columns.push_back(cell);
            continue;
        }
        if (columns.empty() || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::istringstream in(line);
        for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
        if (cells.size() == columns.size()) rows[cells[1]] = cells;
        if (rows.size() == std::size(PROGRAMS)) break;
    }
    size_t column = 0;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == std::string(" ") + SYSTEM_PROCESSOR + " ") column = i;
    ASSERT_NE(column, 0u) << "the README's table of static sizes has no column for " SYSTEM_PROCESSOR;
    for (const char* name : PROGRAMS) {
        const std::string key = std::string(" `") + name + "` ";
        ASSERT_EQ(rows.count(key), 1u) << "no row for " << name;
        EXPECT_EQ(std::stoull(rows[key][column]), uintmax_t(fs::file_size(program(name))))
            << "README.md's table of static sizes, " << name << " for " SYSTEM_PROCESSOR;
    }
}

TEST_F(PosixArchive, TheProgramsAnswerHelpAndVersion) {
    for (const char* name : PROGRAMS) {
        TempDir game;
        RunResult help = run_in(game.path(), program(name), {"--help"});
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + name + " [--help | --version]\n", 0), 0u) << help.out;
        RunResult version = run_in(game.path(), program(name), {"--version"});
        EXPECT_EQ(version.status, 0) << name;
        EXPECT_EQ(version.out, std::string(name) + " (Glyphix tools) " GLYPHIX_VERSION "\n");
    }
}

TEST_F(PosixArchive, InstallConvertsTheSampleToTheBytesOfTheX86_64Build) {
    const Installed reference = install_sample(REFERENCE_INSTALL);
    ASSERT_EQ(reference.status, 0);
    ASSERT_EQ(reference.files.size(), 3u) << testing::PrintToString(reference);
    EXPECT_EQ(install_sample(program("install")), reference);
}

TEST_F(PosixArchive, WayfarerPaintsInATerminalAndPaletteRuns) {
    PtySession t(program("wayfarer"), {});
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(compare_terminal(t, 25, 80), 0);
    TempDir game;
    RunResult palette = run_in(game.path(), program("palette"), {});
    EXPECT_EQ(palette.status, 0);
    EXPECT_EQ(palette.out + palette.err, "") << "without a terminal, no colour to change";
}

// ---- In an empty root ------------------------------------------------------------

// A root folder that holds nothing but the programs, a game directory
// with the sample configuration, and a place for the terminal (dev/tty,
// where the controlling terminal is bound): no C library, no terminfo
// database, no /dev/null, no /proc.
class EmptyRoot : public PosixArchive {
protected:
    void SetUp() override {
        if (getenv(TEST_EMULATOR_VARIABLE)) GTEST_SKIP() << "the emulator that runs the programs is not in the empty root";
        PosixArchive::SetUp();
        for (const char* name : PROGRAMS) fs::copy_file(program(name), root_ / name);
        fs::create_directory(root_ / "game");
        write_file(root_ / "game/NETHACK.CNF", read_file(SAMPLE_CNF));
        fs::create_directory(root_ / "dev");
        write_file(root_ / "dev/tty", "");
        if (run_in("/", "unshare", in_namespace({"true"})).status != 0)
            SKIP_OR_FAIL_UNDER_CI("no mount namespace of this test's own, in which to change the root");
    }

    // unshare's arguments for the command in a mount namespace of its own:
    // as root; otherwise in a user namespace in which the user is root.
    static std::vector<std::string> in_namespace(const std::vector<std::string>& command) {
        std::vector<std::string> args = geteuid() == 0 ? std::vector<std::string>{"--mount"}
                                                       : std::vector<std::string>{"--user", "--map-root-user", "--mount"};
        args.insert(args.end(), command.begin(), command.end());
        return args;
    }

    TempDir root_;
};

TEST_F(EmptyRoot, InstallConverts) {
    RunResult r = run_in("/", "unshare", in_namespace({"--root=" + root_.path(), "--wd=/game", "/install"}), "y");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_game_dir(r.status, root_ / "game"), install_sample(REFERENCE_INSTALL));
}

// The terminal type is in no database there: the fallback, an ECMA-48
// colour terminal without background colour erase, paints the menu.
TEST_F(EmptyRoot, WayfarerPaintsWithItsFallback) {
    PtySession::Options o;
    o.bce = false;
    o.args = in_namespace({"sh", "-c", "mount --bind /dev/tty \"$0/dev/tty\" && exec unshare --root=\"$0\" /wayfarer",
                           root_.path()});
    PtySession t("unshare", o);
    EXPECT_EQ(t.wait_exit(), 0) << t.output();
    EXPECT_EQ(compare_terminal(t, 25, 80), 0);
    EXPECT_EQ(t.cursor_row(), 19);
}

}  // namespace
