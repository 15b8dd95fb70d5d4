// The figures that the README gives of the build, against the build, read
// when the test runs: the sizes of the POSIX programs as the archive holds
// them, the sizes of the DOS programs and where their bytes go, the memory
// they need, the buffers, the bytes of NH.BAT and of the painted menu, and
// the exit statuses with the table of the installer's error codes.  The
// build changes them; this test says when the README has not followed.
//
// A figure is found by a pattern with one group, the figure, matched on the
// README with its line ends taken as blanks, where a blank of the pattern
// stands for any run of blanks: a sentence may wrap anywhere.  Each pattern
// must match at least as often as its figure is given.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/pty.h"
#include "support/run.h"
#include "textline.h"

namespace {

namespace fs = std::filesystem;

// ---- The README --------------------------------------------------------------

struct Found {
    std::string figure;
    size_t line;   // 1-based, where the match begins
};

// A pattern as written, with each blank standing for any run of blanks.
std::regex wrapping(const std::string& pattern) {
    std::string r;
    for (char c : pattern) r += c == ' ' ? std::string("\\s+") : std::string(1, c);
    return std::regex(r);
}

std::vector<Found> find_in_readme(const std::string& pattern) {
    static const std::string readme = read_file(README_SOURCE);
    std::vector<Found> found;
    const std::regex re = wrapping(pattern);
    for (std::sregex_iterator i(readme.begin(), readme.end(), re), end; i != end; ++i) {
        size_t at = size_t(i->position(0));
        found.push_back({(*i)[1].str(), size_t(std::count(readme.begin(), readme.begin() + long(at), '\n')) + 1});
    }
    return found;
}

// A figure of the README and what the build makes of it.
struct Figure {
    const char* what;
    std::string pattern;
    std::function<std::string()> built;
    int times = 1;   // how often the README gives it, at least
};

void expect_figures(const std::vector<Figure>& figures) {
    for (const Figure& f : figures) {
        std::vector<Found> found = find_in_readme(f.pattern);
        EXPECT_GE(int(found.size()), f.times) << "the README no longer gives " << f.what << " (pattern: " << f.pattern
                                              << ")";
        if (found.empty()) continue;
        std::string built = f.built();
        for (const Found& x : found)
            EXPECT_EQ(x.figure, built) << "README.md line " << x.line << " gives " << f.what << " as " << x.figure
                                       << "; the build makes " << built;
    }
}

// ---- What the build made ----------------------------------------------------------

std::string number(uintmax_t n) { return std::to_string(n); }

// Bytes in KiB (or KB, as the README says of code), to one decimal.
std::string kib(uintmax_t bytes) {
    char s[32];
    snprintf(s, sizeof s, "%.1f", double(bytes) / 1024);
    return s;
}

std::string dist(const std::string& name) { return std::string(DIST_DIR) + "/" + name; }

// A program stripped as the archive holds it.
uintmax_t stripped_size(const std::string& program) {
    TempDir dir;
    RunOptions o;
    o.args = {"-o", dir / "stripped", dist(program)};
    RunResult r = run_detached(STRIP, o);
    if (r.status != 0) throw std::runtime_error("strip " + program + ": " + r.err);
    return fs::file_size(dir / "stripped");
}

// The sections and symbols of a 32-bit ELF file: the DOS programs as
// linked, before objcopy makes the .COM of them.
class Elf32 {
public:
    explicit Elf32(const std::string& path) : path_(path), bytes_(read_file(path)) {
        if (bytes_.size() < sizeof(Elf32_Ehdr) || bytes_.compare(0, SELFMAG, ELFMAG) != 0 ||
            bytes_[EI_CLASS] != ELFCLASS32)
            throw std::runtime_error(path + " is no 32-bit ELF file");
    }

    uint32_t section_size(const std::string& name) const { return section(name).sh_size; }

    uint32_t symbol(const std::string& name) const {
        const Elf32_Shdr& symtab = section(".symtab");
        const Elf32_Shdr& strtab = header_at(symtab.sh_link);
        for (uint32_t at = symtab.sh_offset; at + sizeof(Elf32_Sym) <= symtab.sh_offset + symtab.sh_size;
             at += sizeof(Elf32_Sym)) {
            const Elf32_Sym& s = as<Elf32_Sym>(at);
            if (name == bytes_.c_str() + strtab.sh_offset + s.st_name) return s.st_value;
        }
        throw std::runtime_error(path_ + " has no symbol " + name);
    }

private:
    template <class T>
    const T& as(size_t at) const {
        if (at + sizeof(T) > bytes_.size()) throw std::runtime_error(path_ + " is cut short");
        return *reinterpret_cast<const T*>(bytes_.data() + at);
    }
    const Elf32_Ehdr& header() const { return as<Elf32_Ehdr>(0); }
    const Elf32_Shdr& header_at(unsigned i) const { return as<Elf32_Shdr>(header().e_shoff + i * sizeof(Elf32_Shdr)); }
    const Elf32_Shdr& section(const std::string& name) const {
        const Elf32_Shdr& names = header_at(header().e_shstrndx);
        for (unsigned i = 0; i < header().e_shnum; ++i)
            if (name == bytes_.c_str() + names.sh_offset + header_at(i).sh_name) return header_at(i);
        throw std::runtime_error(path_ + " has no section " + name);
    }

    std::string path_, bytes_;
};

// A DOS program as linked (target: install_com and the like), and its
// start-up object.
Elf32 dos_program(const std::string& target) { return Elf32(std::string(DOS_BUILD_DIR) + "/" + target + ".elf"); }
uint32_t start_up_size(const std::string& target) {
    return Elf32(std::string(DOS_BUILD_DIR) + "/" + target + "/platform/dos/start.S.o").section_size(".text.start");
}
// What a DOS program makes sure it has: its image, data and stack, in
// paragraphs (the linker script's __memory_paragraphs).
enum { PARAGRAPH_BYTES = 16 };
uintmax_t memory_needed(const std::string& target) {
    return uintmax_t(dos_program(target).symbol("__memory_paragraphs")) * PARAGRAPH_BYTES;
}

// A number that a source file gives a name: "NAME = 8" in C++, ".set NAME, 8"
// in assembler.
std::string source_constant(const std::string& file, const std::string& name) {
    std::string text = read_file(std::string(SOURCE_DIR) + "/" + file);
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\\b" + name + "\\s*[=,]\\s*([0-9]+)")))
        throw std::runtime_error(file + " gives no number " + name);
    return m[1];
}

const std::string YES = "y";

// The POSIX installer answered Y in a folder of its own, and the file it
// wrote there.
std::string written_by_install(const std::string& name) {
    TempDir dir;
    write_file(dir / "NETHACK.CNF", "OPTIONS=time\r\n");
    RunOptions o;
    o.cwd = dir.path();
    o.input = YES;
    RunResult r = run_detached(INSTALL_BIN, o);
    if (r.status != 0) throw std::runtime_error("install ended with " + std::to_string(r.status) + ": " + r.err);
    return read_file(dir / name);
}

// ---- The figures ------------------------------------------------------------------

// The POSIX programs' sizes are those of one compiler, processor and build
// type, which the README names; another build makes others.
TEST(ReadmeFigures, TheStrippedPosixProgramsHaveTheirSizes) {
    if (std::string(BUILD_DESCRIPTION) != "GNU 12 x86_64 RelWithDebInfo OFF")
        GTEST_SKIP() << "the README gives the sizes that g++ 12 makes for x86-64 in the default build type, with the "
                        "Linux extras; this build is " BUILD_DESCRIPTION " (compiler, version, processor, build type, "
                        "portable fallbacks)";
    expect_figures({
        {"the stripped install", "([0-9]+) bytes \\(`install`\\)", [] { return number(stripped_size("install")); }},
        {"the stripped wayfarer", "([0-9]+) bytes \\(`wayfarer`\\)", [] { return number(stripped_size("wayfarer")); }},
        {"the stripped palette", "([0-9]+) bytes \\(`palette`\\)", [] { return number(stripped_size("palette")); }},
    });
}

struct DosProgram {
    const char* com;      // the file
    const char* target;   // its CMake target, and its ELF file's name
    unsigned goal;        // bytes
};
const DosProgram DOS_PROGRAMS[] = {
    {"INSTALL.COM", "install_com", INSTALL_COM_GOAL},
    {"WAYFARER.COM", "wayfarer_com", WAYFARER_COM_GOAL},
    {"PALETTE.COM", "palette_com", PALETTE_COM_GOAL},
};

// The table of sizes, "| `NAME.COM` | BYTES | GOAL | where the bytes go |",
// and the benchmarks' row "| `INSTALL.COM` | BYTES B | at most GOAL B |".
TEST(ReadmeFigures, TheDosProgramsHaveTheirSizesAndGoals) {
    for (const DosProgram& p : DOS_PROGRAMS) {
        std::string row = std::string("\\| `") + std::regex_replace(p.com, std::regex("\\."), "\\.") + "` \\| ";
        bool benchmarked = std::string(p.com) == "INSTALL.COM";
        expect_figures({
            {p.com, row + "([0-9]+)(?: B)? \\|", [&] { return number(fs::file_size(dist(p.com))); }, benchmarked ? 2 : 1},
            {"the goal of a DOS program", row + "[0-9]+ \\| ([0-9]+) \\|", [&] { return number(p.goal); }},
        });
        if (benchmarked)
            expect_figures({{"the goal of INSTALL.COM among the benchmarks", row + "[0-9]+ B \\| at most ([0-9]+) B \\|",
                             [&] { return number(p.goal); }}});
    }
}

// "Where the bytes go": code, texts and tables, the text files' data, the
// start-up, the palette program's port writes and table.
TEST(ReadmeFigures, TheDosProgramsBytesGoWhereTheTableSays) {
    const std::string cell = " [0-9]+ \\| [0-9]+ \\| [^|]*?";
    Elf32 install = dos_program("install_com"), wayfarer = dos_program("wayfarer_com"), palette = dos_program("palette_com");
    expect_figures({
        {"INSTALL.COM's code", "\\| `INSTALL\\.COM` \\|" + cell + "([0-9.]+) KB of code",
         [&] { return kib(install.section_size(".text")); }},
        {"INSTALL.COM's texts and tables", "\\| `INSTALL\\.COM` \\|" + cell + "([0-9.]+) KB of texts and tables",
         [&] { return kib(install.section_size(".rodata")); }},
        {"INSTALL.COM's text files", "\\| `INSTALL\\.COM` \\|" + cell + "([0-9]+) B for the three text files",
         [&] { return number(install.section_size(".data")); }},
        {"INSTALL.COM's configuration buffers", "\\| `INSTALL\\.COM` \\|" + cell + "two of ([0-9]+) KiB",
         [] { return number(DOS_TEXT_BUFFER_SIZE / 1024); }},
        {"INSTALL.COM's NH.BAT buffer", "\\| `INSTALL\\.COM` \\|" + cell + "and one of ([0-9]+) B, are not in the file",
         [] { return number(TEXT_LINE_MAX + 2); }},
        {"WAYFARER.COM's code", "\\| `WAYFARER\\.COM` \\|" + cell + "([0-9.]+) KB of code",
         [&] { return kib(wayfarer.section_size(".text")); }},
        {"WAYFARER.COM's start-up", "\\| `WAYFARER\\.COM` \\|" + cell + "start-up ([0-9]+) B",
         [] { return number(start_up_size("wayfarer_com")); }},
        {"WAYFARER.COM's texts and tables", "\\| `WAYFARER\\.COM` \\|" + cell + "([0-9]+) B of texts and tables",
         [&] { return number(wayfarer.section_size(".rodata")); }},
        {"PALETTE.COM's start-up", "\\| `PALETTE\\.COM` \\|" + cell + "start-up ([0-9]+) B",
         [] { return number(start_up_size("palette_com")); }},
        {"PALETTE.COM's port writes", "\\| `PALETTE\\.COM` \\|" + cell + "the 16 port writes ([0-9]+) B",
         [&] { return number(palette.section_size(".text") - start_up_size("palette_com")); }},
        {"PALETTE.COM's table", "\\| `PALETTE\\.COM` \\|" + cell + "the table of four entries ([0-9]+) B",
         [&] { return number(palette.section_size(".rodata")); }},
    });
}

TEST(ReadmeFigures, TheDosProgramsNeedTheMemoryTheReadmeSays) {
    expect_figures({
        {"the memory INSTALL needs", "`INSTALL` needs about ([0-9.]+) KiB", [] { return kib(memory_needed("install_com")); }},
        {"the memory WAYFARER needs", "needs about [0-9.]+ KiB, `WAYFARER` ([0-9.]+) KiB",
         [] { return kib(memory_needed("wayfarer_com")); }},
        {"the memory PALETTE needs", "`WAYFARER` [0-9.]+ KiB, `PALETTE` ([0-9.]+) KiB",
         [] { return kib(memory_needed("palette_com")); }},
    });
}

TEST(ReadmeFigures, TheBuffersHaveTheirSizes) {
    expect_figures({
        {"the POSIX configuration buffers", "([0-9]+) KiB on POSIX and [0-9]+ KiB on DOS",
         [] { return number(POSIX_TEXT_BUFFER_SIZE / 1024); }},
        {"the DOS configuration buffers", "KiB on POSIX and ([0-9]+) KiB on DOS", [] { return number(DOS_TEXT_BUFFER_SIZE / 1024); }},
        {"the POSIX configuration buffers", "the two ([0-9]+) KiB file buffers", [] { return number(POSIX_TEXT_BUFFER_SIZE / 1024); }},
        {"NH.BAT's buffer", "([0-9]+) bytes \\(one line and its CR LF\\)", [] { return number(TEXT_LINE_MAX + 2); }},
        {"NH.BAT's buffer", "written through a buffer of ([0-9]+) bytes", [] { return number(TEXT_LINE_MAX + 2); }},
        {"the small buffer of the tests", "through a text buffer of ([0-9]+) bytes", [] { return number(SMALL_TEXT_BUFFER); }},
    });
}

TEST(ReadmeFigures, TheFilesAndTheScreenHaveTheirBytes) {
    expect_figures({
        {"the bytes of NH.BAT", "whose ([0-9]+) bytes go out in one write",
         [] { return number(written_by_install("NH.BAT").size()); }},
        // As the painting benchmark counts them: an 80x25 xterm-compatible terminal.
        {"the bytes wayfarer sends", "\\| bytes `wayfarer` sends for the whole menu \\| ([0-9]+) \\|",
         [] {
             PtySession s(WAYFARER_BIN, {});
             if (s.wait_exit() != 0) throw std::runtime_error("wayfarer failed");
             return number(s.output().size());
         }},
        {"the lines of wayfarer's plain text", "without trailing blanks, ([0-9]+) lines that keep their title",
         [] {
             RunResult r = run_detached(WAYFARER_BIN, RunOptions());
             return number(size_t(std::count(r.err.begin(), r.err.end(), '\n')));
         }},
    });
}

TEST(ReadmeFigures, TheExitStatusesAreThoseOfThePrograms) {
    expect_figures({
        {"install's status when done", "Exit status: `([0-9]+)` done", [] { return source_constant("install/install.cpp", "EXIT_DONE"); }},
        {"install's status without NETHACK.CNF", "`([0-9]+)` no `NETHACK\\.CNF` in the current directory",
         [] { return source_constant("install/install.cpp", "EXIT_NO_CONFIG"); }},
        {"the status after Ctrl-Break", "`([0-9]+)` Ctrl-Break, anything else a file error",
         [] { return source_constant("platform/console.h", "EXIT_BREAK"); }},
        {"the errorlevel for too little memory", "beyond those of `install` above: ([0-9]+) not enough memory",
         [] { return source_constant("platform/dos/start.S", "DOS_ERROR_NO_MEMORY"); }},
        {"the errorlevel for too little memory", "\"Not enough memory\\.\", and ends with errorlevel ([0-9]+)",
         [] { return source_constant("platform/dos/start.S", "DOS_ERROR_NO_MEMORY"); }},
        {"the errorlevel for an old DOS", "([0-9]+) DOS older than 3\\.0",
         [] { return source_constant("platform/dos/dosversion.cpp", "EXIT_OLD_DOS"); }},
        {"the errorlevel for an old DOS", "`Needs DOS 3\\.0 or later\\.` and ends with \\*\\*errorlevel ([0-9]+)\\*\\*",
         [] { return source_constant("platform/dos/dosversion.cpp", "EXIT_OLD_DOS"); }},
        {"the errorlevel for an old processor", "([0-9]+) a processor older than the 386",
         [] { return source_constant("platform/dos/start.S", "EXIT_OLD_CPU"); }},
        {"the errorlevel for an old processor", "`Needs a 386 or later\\.` and ends with \\*\\*errorlevel ([0-9]+)\\*\\*",
         [] { return source_constant("platform/dos/start.S", "EXIT_OLD_CPU"); }},
    });
}

// ---- The table of error codes -------------------------------------------------------

// The codes of platform/ioerror.h ("IO_NAME = CODE, // ..."), and the
// meanings that it gives the disk errors ("//  N meaning"): 150 plus the
// number of DOS's critical error, from IO_DEVICE_ERROR up to the last
// number that DOS 3 gives, IO_GENERAL_FAILURE.
struct ErrorCodes {
    std::set<int> codes;
    std::map<int, std::string> meanings;
};

ErrorCodes error_codes() {
    std::string header = read_file(std::string(SOURCE_DIR) + "/platform/ioerror.h");
    ErrorCodes e;
    std::map<std::string, int> named;
    static const std::regex entry("\\b(IO_[A-Z_]+) = ([0-9]+),(?:[ \\t]*//[ \\t]+[0-9]+ ([^\\n]+))?");
    for (std::sregex_iterator i(header.begin(), header.end(), entry), end; i != end; ++i) {
        int code = std::stoi((*i)[2]);
        named[(*i)[1]] = code;
        if ((*i)[3].matched) e.meanings[code] = (*i)[3];
    }
    if (!named.count("IO_OK") || !named.count("IO_DEVICE_ERROR") || !named.count("IO_GENERAL_FAILURE"))
        throw std::runtime_error("platform/ioerror.h lacks IO_OK, IO_DEVICE_ERROR or IO_GENERAL_FAILURE");
    for (const auto& [name, code] : named)
        if (name != "IO_OK") e.codes.insert(code);
    for (int code = named["IO_DEVICE_ERROR"]; code <= named["IO_GENERAL_FAILURE"]; ++code) e.codes.insert(code);
    return e;
}

// The rows "| 2, 3, 4 | meaning |" of the table under "| Code | Meaning |",
// which ends at the first line that is no row.
std::map<int, std::string> readme_code_rows() {
    std::string readme = read_file(README_SOURCE);
    size_t at = readme.find("| Code | Meaning |\n");
    if (at == std::string::npos) throw std::runtime_error("the README has no table of codes");
    std::map<int, std::string> rows;
    static const std::regex row("\\| ([0-9, ]+) \\| (.*) \\|");
    std::smatch m;
    for (size_t start = readme.find('\n', at) + 1; start < readme.size();) {
        size_t end = readme.find('\n', start);
        std::string line = readme.substr(start, end - start);
        if (line.empty() || line[0] != '|') break;
        if (std::regex_match(line, m, row)) {
            std::string codes = m[1];
            static const std::regex code("[0-9]+");
            for (std::sregex_iterator c(codes.begin(), codes.end(), code), ce; c != ce; ++c)
                rows[std::stoi(c->str())] = m[2];
        }
        start = end == std::string::npos ? readme.size() : end + 1;
    }
    return rows;
}

TEST(ReadmeFigures, TheTableOfCodesHoldsEveryCodeThatInstallReports) {
    ErrorCodes reported = error_codes();
    std::map<int, std::string> rows = readme_code_rows();
    for (int code : reported.codes) EXPECT_TRUE(rows.count(code)) << "the README's table of codes lacks " << code;
    for (const auto& [code, meaning] : rows)
        EXPECT_TRUE(reported.codes.count(code)) << "the README's table gives " << code << ", which install never reports";
    for (const auto& [code, meaning] : reported.meanings)
        EXPECT_NE(rows[code].find(meaning), std::string::npos)
            << "the README's row of " << code << " does not say " << meaning << ": " << rows[code];
}

}  // namespace
