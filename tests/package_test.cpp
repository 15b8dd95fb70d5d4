// The archives that users download, as cpack makes them, unpacked and
// looked at as a user finds them: each is named with the project's version;
// the DOS ZIP unzips straight into the game directory (8.3 names, CR LF
// text, no folder), and the POSIX tar.gz holds the stripped programs,
// which run, and the README with every file it links.
#include <elf.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run.h"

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

// A program is stripped when its ELF file has no symbol table.
bool elf_stripped(const std::string& path) {
    std::string b = read_file(path);
    Elf64_Ehdr eh;
    if (b.size() < sizeof eh || b.compare(0, SELFMAG, ELFMAG) != 0 || b[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error(path + " is not a 64-bit ELF file");
    memcpy(&eh, b.data(), sizeof eh);
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        size_t at = eh.e_shoff + size_t(i) * eh.e_shentsize;
        if (at + sizeof sh > b.size()) throw std::runtime_error(path + ": section table cut short");
        memcpy(&sh, b.data() + at, sizeof sh);
        if (sh.sh_type == SHT_SYMTAB) return false;
    }
    return true;
}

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

// The files that a Markdown text links by a relative path, such as
// ![a picture](scripts/pictures/x.png): no address, no anchor.
std::set<std::string> relative_links(const std::string& markdown) {
    std::set<std::string> links;
    const std::regex link("\\]\\(([^)#]+)\\)");
    for (std::sregex_iterator m(markdown.begin(), markdown.end(), link), end; m != end; ++m)
        if ((*m)[1].str().find("://") == std::string::npos) links.insert((*m)[1].str());
    return links;
}

TEST_F(Archives, PosixTarHoldsTheStrippedProgramsThatRunAndTheReadmeWithWhatItLinks) {
    std::string tgz = only_file_ending(PACKAGE_DIR, ".tar.gz");
    std::string top = ARCHIVE_STEM + "-posix-" SYSTEM_NAME "-" SYSTEM_PROCESSOR;
    EXPECT_EQ(fs::path(tgz).filename(), top + ".tar.gz");
    std::set<std::string> files;
    for (const std::string& e : entries(tgz))
        if (e.back() != '/') files.insert(e);
    for (const char* file : {"README.md", "install", "palette", "wayfarer"})
        EXPECT_EQ(files.count(top + "/" + file), 1u) << file;

    std::string dir = unpack(tgz) + "/" + top;
    std::string readme = read_file(dir + "/README.md");
    EXPECT_EQ(readme, read_file(README_SOURCE));
    std::set<std::string> links = relative_links(readme);
    EXPECT_FALSE(links.empty()) << "the README shows its pictures";
    for (const std::string& link : links) {
        EXPECT_EQ(files.count(top + "/" + link), 1u) << "the README links " << link << ", which is not in the archive";
        if (file_exists(dir + "/" + link)) {
            EXPECT_EQ(read_file(dir + "/" + link), read_file(fs::path(README_SOURCE).parent_path() / link)) << link;
        }
    }
    // Nothing beyond the programs, the README and what it links.
    EXPECT_EQ(files.size(), 4 + links.size());
    for (const char* program : {"install", "wayfarer", "palette"}) {
        struct stat st;
        ASSERT_EQ(stat((dir + "/" + program).c_str(), &st), 0) << program;
        EXPECT_TRUE(st.st_mode & S_IXUSR) << program << " is not executable";
        EXPECT_TRUE(elf_stripped(dir + "/" + program)) << program << " is not stripped";
    }

    // They run: in an empty folder, with no terminal.
    TempDir game;
    RunResult install = run_in(game.path(), dir + "/install", {}, "y");
    EXPECT_EQ(install.status, 1) << "no NETHACK.CNF here";
    EXPECT_NE(install.err.find("NETHACK.CNF"), std::string::npos) << install.err;
    RunResult wayfarer = run_in(game.path(), dir + "/wayfarer", {});
    EXPECT_EQ(wayfarer.status, 0);
    EXPECT_NE(wayfarer.err.find("Wayfarer: Ver 3.0"), std::string::npos) << wayfarer.err;
    EXPECT_EQ(run_in(game.path(), dir + "/palette", {}).status, 0);
}

}  // namespace
