/*
 * Drives one DOSBox run from a scratch folder and turns what it leaves into values that a test can
 * compare. The step methods only queue batch lines; run() writes them to RUN.BAT with a
 * configuration that mounts the folders, starts DOSBox and waits, and the result methods then read
 * the files that the steps left in ctl/. Floppy images are made and changed from the host with
 * mtools, but their entries are decoded here straight from the FAT12 bytes. The POSIX installer
 * runs in a similar scratch folder, and its files come back under upper-cased names like a
 * session's, so the two maps compare directly.
 */
#include "dosbox.h"

#include <stdlib.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <iostream>
#include <stdexcept>

#include "support/files.h"
#include "support/run.h"

namespace fs = std::filesystem;

namespace dos {
namespace {

// A session normally takes well under a second; this is for a program
// that waits for a key that never comes.
constexpr auto SESSION_LIMIT = std::chrono::seconds(60);
constexpr auto POSIX_LIMIT = std::chrono::seconds(20);
// Each cell is a character byte and an attribute byte, so 4000 bytes in all.
constexpr int SCREEN_BYTES = 25 * 80 * 2;
constexpr int DAC_BYTES = 256 * 3;
constexpr long FILLER_UNIT = 512;   // a cluster of the 1.44 MB format

// ---- Files and names ---------------------------------------------------------

std::string upper(std::string s) {
    // The cast matters: toupper is undefined for a negative value, which a plain char above 7Fh
    // can be.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// DOSBox creates names in upper case and finds them in any case.
std::map<std::string, std::string> files_of(const fs::path& dir) {
    // Subfolders are left out and not entered. Two host names that differ only in case share one
    // key, and the one iterated later wins. A folder that does not exist throws.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out[upper(e.path().filename().string())] = read_file(e.path());
    return out;
}

// An empty path means that nothing matched. Unlike files_of this also matches a folder, so
// Session::has is true for one.
fs::path find_blind(const fs::path& dir, const std::string& name) {
    for (const auto& e : fs::directory_iterator(dir))
        if (upper(e.path().filename().string()) == upper(name)) return e.path();
    return {};
}

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// ---- Processes -----------------------------------------------------------------

// The exit status, or -1 when the child had to be killed after limit.
int run_child(const ChildSpec& spec, std::chrono::seconds limit) {
    return wait_child_for(spawn(spec), limit).value_or(-1);
}


// ---- The batch files -----------------------------------------------------

// DOSBox's shell has no %ERRORLEVEL%: the chain sets RC to the highest N
// that "if errorlevel N" (at least N) lets through.
std::string rc_batch() {
    // The order must rise: each test that passes overwrites RC, so the last one to pass is the
    // highest. With exit status 3 the lines for 0, 1, 2 and 3 set RC and the one for 4 does not.
    // The line for 0 passes for any status, which replaces the RC that an earlier program left.
    std::vector<std::string> lines = {"@echo off"};
    for (int n = 0; n <= 255; ++n) lines.push_back("if errorlevel " + std::to_string(n) + " set RC=" + std::to_string(n));
    lines.push_back("echo RC=%RC%>%1");
    return crlf_lines(lines);
}

// RUN.BAT is run with "call" so that control comes back to the "exit" after it; without that
// DOSBox would sit at its prompt until the time limit. The host paths are quoted because they may
// hold spaces.
std::string conf(const fs::path& c, const fs::path& ctl) {
    return crlf_lines({
        "[sdl]", "output=surface",
        "[cpu]", "core=normal", "cycles=max",
        "[mixer]", "nosound=true",
        "[speaker]", "pcspeaker=false",
        "[sblaster]", "sbtype=none",
        "[gus]", "gus=false",
        "[dos]", "keyboardlayout=none",
        "[autoexec]",
        "mount c \"" + c.string() + "\"",
        "mount e \"" + ctl.string() + "\"",
        "mount p \"" DOS_DIST_DIR "\"",
        "mount q \"" DOS_HELPER_DIR "\"",
        "set PATH=Z:\\;P:\\;Q:\\",
        "c:",
        "call E:\\RUN.BAT",
        "exit",
    });
}

std::string hex(unsigned v) {
    char b[12];
    snprintf(b, sizeof b, "%X", v);
    return b;
}

}  // namespace

// With null input a tool that asks a question cannot wait for an answer from the terminal.
// Standard error is dropped, so the exit status is the sign of a failure that callers get.
int tool(std::vector<std::string> argv, const fs::path& out) {
    ChildSpec c;
    c.argv = std::move(argv);
    c.env = {"MTOOLS_SKIP_CHECK=1"};
    c.in = c.err = Stream::null();
    c.out = out.empty() ? Stream::null() : Stream::file(out);
    return run_child(c, POSIX_LIMIT);
}

// ---- Dumps ---------------------------------------------------------------------------

Screen screen_of(const std::string& d, const std::string& what) {
    // The three bytes after the cells are the cursor's row, its column and the mode, 4003 bytes in
    // all. The size check comes first because the indexing below relies on it.
    if (d.size() != SCREEN_BYTES + 3) throw std::runtime_error("screen dump " + what + " is " + std::to_string(d.size()) + " bytes");
    Screen s;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            // Cells run row by row: r = 1, c = 2 has its character at (80 + 2) * 2 = 164 and its
            // attribute at 165.
            s.ch[r][c] = uint8_t(d[size_t((r * 80 + c) * 2)]);
            s.attr[r][c] = uint8_t(d[size_t((r * 80 + c) * 2 + 1)]);
        }
    // The dump counts the cursor from 0, Screen from 1.
    s.row = uint8_t(d[SCREEN_BYTES]) + 1;
    s.col = uint8_t(d[SCREEN_BYTES + 1]) + 1;
    s.mode = uint8_t(d[SCREEN_BYTES + 2]);
    return s;
}

Dac dac_of(const std::string& d, const std::string& what) {
    if (d.size() != DAC_BYTES) throw std::runtime_error("DAC dump " + what + " is " + std::to_string(d.size()) + " bytes");
    Dac dac;
    // Byte 187 is entry 62, component 1: three bytes to an entry, in order.
    for (int i = 0; i < DAC_BYTES; ++i) dac.rgb[i / 3][i % 3] = uint8_t(d[size_t(i)]);
    return dac;
}

int rc_of(const std::string& text, const std::string& what) {
    // At least one character must follow "RC=". The line end that echo adds does no harm, since
    // stoi stops at the first character that is no digit: "RC=252\r\n" gives 252.
    if (text.rfind("RC=", 0) != 0 || text.size() < 4) throw std::runtime_error("no exit status for " + what);
    return std::stoi(text.substr(3));
}

// ---- Screen ------------------------------------------------------------------------

std::string Screen::text(int r) const {
    std::string s(reinterpret_cast<const char*>(ch[r - 1]), 80);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // erased and the text is empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// ---- Session -----------------------------------------------------------------------

Session::Session(const std::string& name) {
    fs::create_directories(DOS_SCRATCH_DIR);
    std::string tmpl = (fs::path(DOS_SCRATCH_DIR) / (name + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, hence the writable string. The unique ending lets
    // sessions of the same name exist side by side.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
    root_ = tmpl;
    c_ = root_ / "c";
    ctl_ = root_ / "ctl";
    fs::create_directory(c_);
    fs::create_directory(ctl_);
    write_file(ctl_ / "RC.BAT", rc_batch());
}

// A failed test keeps its folder, to run again by hand.
Session::~Session() {
    // HasFailure covers the whole current test, so a failure outside this session keeps its folder
    // too.
    if (::testing::Test::HasFailure()) {
        std::cerr << "DOSBox session kept in " << root_ << "\n";
        return;
    }
    // The overload with an error code does not throw on a file that cannot be removed, which a
    // destructor must not do.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void Session::put(const std::string& name, const std::string& bytes) { write_file(c_ / name, bytes); }

bool Session::has(const std::string& name) const { return !find_blind(c_, name).empty(); }

std::string Session::get(const std::string& name) const {
    fs::path p = find_blind(c_, name);
    if (p.empty()) throw std::runtime_error("no " + name + " in C:");
    return read_file(p);
}

// With the default empty folder the path is still C: itself.
std::map<std::string, std::string> Session::files(const std::string& folder) const { return files_of(c_ / folder); }

void Session::make_image(const std::string& image, const std::map<std::string, std::string>& contents,
                         const std::vector<std::string>& read_only, long leave_free) {
    std::string img = (ctl_ / image).string();
    if (tool({MFORMAT, "-C", "-f", "1440", "-i", img, "::"}) != 0) throw std::runtime_error("mformat " + img);
    for (const auto& [name, bytes] : contents) image_put(image, name, bytes);
    for (const std::string& name : read_only)
        if (tool({MATTRIB, "-i", img, "+r", "::" + name}) != 0) throw std::runtime_error("mattrib " + name);
    // The filler comes last, so that the free space it is measured against already allows for the
    // contents. A negative leave_free asks for no filler.
    if (leave_free >= 0) {
        fs::path listing = ctl_ / "mdir.tmp";
        tool({MDIR, "-i", img, "::"}, listing);
        // The last line: "  1 456 640 bytes free".
        std::string text = read_file(listing), digits;
        size_t at = text.rfind("bytes free");
        if (at == std::string::npos) throw std::runtime_error("mdir shows no free space");
        size_t line = text.rfind('\n', at);
        // Taking just the digits joins the groups that mdir separates: "1 456 640" becomes
        // 1456640.
        for (size_t i = line == std::string::npos ? 0 : line; i < at; ++i)
            if (std::isdigit(static_cast<unsigned char>(text[i]))) digits += text[i];
        long free_bytes = std::stol(digits);
        // Rounded down to whole clusters, so at least leave_free bytes stay free, and less than
        // one cluster more. With 1456640 free and 1000 to leave, the filler is 2843 * 512 =
        // 1455616 bytes and 1024 stay free.
        long filler = (free_bytes - leave_free) / FILLER_UNIT * FILLER_UNIT;
        image_put(image, FILLER_FILE, std::string(size_t(filler), '\xF6'));
    }
}

void Session::image_put(const std::string& image, const std::string& name, const std::string& bytes) {
    put_on_image(image, name, bytes, false);
}

void Session::image_date_back(const std::string& image) {
    // image_files returns a copy of the names and bytes, so writing the image inside the loop does
    // not disturb the iteration. Directories and the volume label are not in that copy and keep
    // their dates.
    for (const auto& [name, bytes] : image_files(image)) put_on_image(image, name, bytes, true);
}

void Session::put_on_image(const std::string& image, const std::string& name, const std::string& bytes,
                           bool dated_back) {
    // The bytes go through a host file because mcopy copies from one. The time has to be set after
    // the write, which would otherwise replace it, and before the copy that reads it.
    const fs::path staged = ctl_ / "staged.tmp";
    write_file(staged, bytes);
    std::vector<std::string> argv = {MCOPY, "-o", "-i", (ctl_ / image).string(), staged.string(), "::" + name};
    if (dated_back) {
        // mcopy -m takes the host file's time, in local time, to two seconds.
        struct tm old = {};
        // tm counts years from 1900, and the month left at 0 is January. With tm_isdst at -1
        // mktime works out itself whether summer time applies, so the local hour stays the one
        // asked for.
        old.tm_year = OLD_FILE_YEAR - 1900;
        old.tm_mday = 1;
        old.tm_hour = OLD_FILE_HOUR;
        old.tm_isdst = -1;
        const struct timeval times[2] = {{mktime(&old), 0}, {mktime(&old), 0}};
        if (utimes(staged.c_str(), times) != 0) throw std::runtime_error("utimes " + staged.string());
        argv.insert(argv.begin() + 1, "-m");
    }
    if (tool(argv) != 0) throw std::runtime_error("mcopy " + name + " to " + image);
    fs::remove(staged);
}

void Session::image_delete(const std::string& image, const std::string& name) {
    if (tool({MDEL, "-i", (ctl_ / image).string(), "::" + name}) != 0)
        throw std::runtime_error("mdel " + name + " on " + image);
}

void Session::image_attribute(const std::string& image, const std::string& name, const std::string& change) {
    if (tool({MATTRIB, "-i", (ctl_ / image).string(), change, "::" + name}) != 0)
        throw std::runtime_error("mattrib " + change + " " + name + " on " + image);
}

void Session::image_mkdir(const std::string& image, const std::string& name) {
    if (tool({MMD, "-i", (ctl_ / image).string(), "::" + name}) != 0)
        throw std::runtime_error("mmd " + name + " on " + image);
}

void Session::image_rmdir(const std::string& image, const std::string& name) {
    if (tool({MRD, "-i", (ctl_ / image).string(), "::" + name}) != 0)
        throw std::runtime_error("mrd " + name + " on " + image);
}

// Fills by count: with 224 root entries, 3 in use and 1 to leave, it makes 220 files, EMPTY0 to
// EMPTY219. Such names fit in eight characters, so each needs no long name and takes a single
// entry.
void Session::image_fill_directory(const std::string& image, int leave_free) {
    enum : size_t { ROOT_ENTRIES = 17 };   // in the boot sector
    const std::string boot = read_file(ctl_ / image).substr(0, ROOT_ENTRIES + 2);
    // A 16-bit number, low byte first.
    const int roots = uint8_t(boot[ROOT_ENTRIES]) | uint8_t(boot[ROOT_ENTRIES + 1]) << 8;
    // image_entries leaves out deleted entries, which is right here, as their places can be used
    // again.
    const int fillers = roots - int(image_entries(image).size()) - leave_free;
    fs::path staged = ctl_ / "entries.tmp";
    fs::create_directory(staged);
    std::vector<std::string> argv = {MCOPY, "-i", (ctl_ / image).string()};
    for (int i = 0; i < fillers; ++i) {
        const fs::path empty = staged / (EMPTY_FILLER_PREFIX + std::to_string(i));
        write_file(empty, "");
        argv.push_back(empty.string());
    }
    argv.push_back("::");
    // When the directory is already full enough there is no source file to name, so mcopy is not
    // run.
    if (fillers > 0 && tool(argv) != 0) throw std::runtime_error("mcopy of the empty files to " + image);
    fs::remove_all(staged);
}

// The image's boot sector says where its FAT, root directory and data
// are; FAT12 packs two cluster numbers into three bytes.
ImageEntries Session::image_entries(const std::string& image) const {
    enum : size_t {
        BYTES_PER_SECTOR = 11, SECTORS_PER_CLUSTER = 13, RESERVED_SECTORS = 14, FAT_COUNT = 16,
        ROOT_ENTRIES = 17, SECTORS_PER_FAT = 22,
        ENTRY_SIZE = 32, NAME_LENGTH = 8, EXTENSION_LENGTH = 3,
        ATTRIBUTES = 11, TIME = 22, DATE = 24, FIRST_CLUSTER = 26, SIZE = 28,
    };
    enum : uint8_t { END_OF_DIRECTORY = 0x00, DELETED = 0xE5, LONG_NAME_PART = 0x0F };
    enum : unsigned { FIRST_DATA_CLUSTER = 2, LAST_CLUSTER = 0xFF8 };
    const std::string d = read_file(ctl_ / image);
    // Read as unsigned, so bytes above 7Fh do not turn negative; at() throws on an offset past the
    // end of the image.
    auto byte = [&](size_t at) { return unsigned(uint8_t(d.at(at))); };
    auto u16 = [&](size_t at) { return uint16_t(byte(at) | byte(at + 1) << 8); };
    auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    // The areas follow one another: reserved sectors, the FAT copies, the root directory, the
    // data. With 512-byte sectors, 1 reserved, 2 FATs of 9 sectors and 224 entries, the FAT starts
    // at 512, the root at 9728 and the data at 16896. Just the first FAT copy is read.
    const size_t sector = u16(BYTES_PER_SECTOR), cluster_bytes = sector * byte(SECTORS_PER_CLUSTER);
    const size_t fat = sector * u16(RESERVED_SECTORS);
    const size_t root = fat + sector * byte(FAT_COUNT) * u16(SECTORS_PER_FAT);
    const size_t roots = u16(ROOT_ENTRIES);
    // The root directory's size is rounded up to whole sectors, since the data starts on a sector
    // boundary.
    const size_t data = root + (roots * ENTRY_SIZE + sector - 1) / sector * sector;
    auto next = [&](unsigned c) {
        // Entry c starts at byte c * 3 / 2. Cluster 2 reads the word at 3 and keeps its low 12
        // bits; cluster 3 reads the word at 4 and keeps its high 12 bits, sharing byte 4 with
        // cluster 2.
        unsigned pair = u16(fat + c * 3 / 2);
        return c & 1 ? pair >> 4 : pair & 0xFFF;
    };
    ImageEntries entries;
    for (size_t i = 0; i < roots; ++i) {
        const size_t e = root + i * ENTRY_SIZE;
        // A first byte of 0 means that no entry after this one has been used, so the scan can
        // stop.
        if (byte(e) == END_OF_DIRECTORY) break;
        if (byte(e) == DELETED || byte(e + ATTRIBUTES) == LONG_NAME_PART) continue;
        std::string name = d.substr(e, NAME_LENGTH), ext = d.substr(e + NAME_LENGTH, EXTENSION_LENGTH);
        // Name and extension are padded with blanks on the disk. An all-blank extension becomes
        // empty and then adds no dot.
        name.erase(name.find_last_not_of(' ') + 1);
        ext.erase(ext.find_last_not_of(' ') + 1);
        if (!ext.empty()) name += "." + ext;
        ImageEntry entry{uint8_t(byte(e + ATTRIBUTES)), u16(e + TIME), u16(e + DATE), u16(e + FIRST_CLUSTER),
                         u32(e + SIZE), {}};
        // An empty file has first cluster 0 and never enters the loop, nor does a directory, whose
        // size is 0. The size test also ends the walk on a chain that loops back on itself.
        // Clusters are numbered from 2, so cluster 2 is the first one in the data area.
        for (unsigned c = entry.cluster; c >= FIRST_DATA_CLUSTER && c < LAST_CLUSTER && entry.bytes.size() < entry.size;
             c = next(c))
            entry.bytes += d.substr(data + (c - FIRST_DATA_CLUSTER) * cluster_bytes, cluster_bytes);
        // The last cluster is read whole: a file of 700 bytes gathers 1024 and is cut back to 700.
        if (entry.bytes.size() > entry.size) entry.bytes.resize(entry.size);
        entries[name] = entry;
    }
    return entries;
}

std::map<std::string, std::string> Session::image_files(const std::string& image) const {
    enum : uint8_t { NOT_A_FILE = 0x18 };   // a directory, a volume label
    std::map<std::string, std::string> files;
    // Read-only, hidden and system files pass this test and are included.
    for (const auto& [name, e] : image_entries(image))
        if (!(e.attributes & NOT_A_FILE)) files[name] = e.bytes;
    return files;
}

std::ostream& operator<<(std::ostream& os, const ImageEntry& e) {
    char head[80];
    snprintf(head, sizeof head, "attributes %02X, time %04X, date %04X, cluster %u, %u bytes", e.attributes, e.time,
             e.date, unsigned(e.cluster), unsigned(e.size));
    os << head;
    // The hash stands in for the bytes, so that a failed comparison prints one short line and
    // still shows when the contents differ.
    if (!e.bytes.empty()) os << ", hash " << std::hash<std::string>{}(e.bytes);
    return os;
}

// Nothing runs yet: the line waits for run(), so a mistake in it shows only there or in the
// results.
void Session::command(const std::string& line) { steps_.push_back(line); }

void Session::helper(const std::string& name, const std::vector<unsigned>& args, const std::string& output) {
    // Appends, not "literal" + string: GCC 12 gives a false -Wrestrict
    // warning for that here.
    std::string line = name;
    // SETUP with mode FF, attribute 4E and page 0 becomes "SETUP FF 4E 0".
    for (unsigned a : args) line.append(" ").append(hex(a));
    if (!output.empty()) line.append(" > E:\\").append(output);
    command(line);
}

void Session::keys(const std::vector<uint16_t>& keys) { helper("KEYS", std::vector<unsigned>(keys.begin(), keys.end())); }

void Session::setup(uint8_t mode, int attribute, int page) {
    enum : unsigned { KEEP = 0xFF };
    // FF is the helper's word for keep, so an attribute of FF cannot be set this way.
    helper("SETUP", {mode, attribute >= 0 ? unsigned(attribute) : KEEP, unsigned(page)});
}

void Session::program(const std::string& line, const std::string& tag) {
    command(line);
    // This must follow the program directly, before another command can change the errorlevel. The
    // "call" brings control back to the remaining steps. A tag used twice keeps the later status.
    command("call E:\\RC.BAT E:\\" + tag + ".RC");
}

// The dump is redirected to a file on E:, so taking it does not write over the screen being dumped
// or add a file to C:.
void Session::screen(const std::string& tag) { helper("SCREEN", {}, tag + ".SCR"); }

void Session::dac(const std::string& tag) { helper("DAC", {}, tag + ".DAC"); }

void Session::vectors(const std::string& tag, std::initializer_list<uint8_t> numbers) {
    helper("VECTORS", std::vector<unsigned>(numbers.begin(), numbers.end()), tag + ".VEC");
}

void Session::mount_image(const std::string& image, char drive) {
    const std::string letter(1, char(std::tolower(static_cast<unsigned char>(drive))));
    command("imgmount " + letter + " E:\\" + image + " -t floppy");
    // Later steps then run on this drive; a step that needs the test's files in C: has to change
    // back first.
    command(letter + ":");
}

// The count goes out in hexadecimal: 10 KiB is 640 paragraphs, passed as 280.
void Session::hold_memory(unsigned free_paragraphs) { helper("HOLD", {free_paragraphs}); }

// Run as a program so that rc(tag) returns the CanaryStatus.
void Session::check_canary(const std::string& tag) { program("CANARY", tag); }

void Session::run() {
    // Echo is off so that the step lines do not appear on the screens that the tests dump.
    std::vector<std::string> lines = {"@echo off"};
    lines.insert(lines.end(), steps_.begin(), steps_.end());
    write_file(ctl_ / "RUN.BAT", crlf_lines(lines));
    fs::path conf_file = root_ / "dosbox.conf";
    write_file(conf_file, conf(c_, ctl_));
    ChildSpec c;
    c.argv = {DOSBOX, "-conf", conf_file.string(), "-noconsole"};
    // The dummy SDL drivers let DOSBox run with no display and no sound device.
    c.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    c.in = Stream::null();
    c.out = Stream::file(root_ / "dosbox.log");
    c.err = Stream::output();
    // Cleared before the run, so that steps are not repeated by the next one even if this one
    // throws. Drive mounts and held memory end with the DOSBox process and must be queued again.
    steps_.clear();
    // Only a negative result counts here; how the programs ended is read from their .RC files.
    if (run_child(c, SESSION_LIMIT) < 0)
        throw std::runtime_error("DOSBox did not end within the time limit: a program waits for ever");
}

int Session::rc(const std::string& tag) const { return rc_of(output(tag + ".RC"), tag); }

std::string Session::output(const std::string& name) const {
    fs::path p = find_blind(ctl_, name);
    // A missing file usually means that the step that writes it was not queued or did not get to
    // run.
    if (p.empty()) throw std::runtime_error("no " + name + " in E:");
    return read_file(p);
}

std::map<std::string, std::string> Session::outputs(const std::string& folder) const {
    return files_of(ctl_ / folder);
}

Screen Session::screen_dump(const std::string& tag) const { return screen_of(output(tag + ".SCR"), tag); }

Dac Session::dac_dump(const std::string& tag) const { return dac_of(output(tag + ".DAC"), tag); }

// ---- The POSIX installer ---------------------------------------------------------

PosixRun run_posix_install(const std::map<std::string, std::string>& files, const std::string& keys) {
    fs::create_directories(DOS_SCRATCH_DIR);
    std::string tmpl = (fs::path(DOS_SCRATCH_DIR) / "posix-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp " + tmpl);
    // The installer gets a subfolder with nothing in it but the given files, so what is there
    // afterwards is the input as the installer left it.
    fs::path root = tmpl, dir = root / "game";
    fs::create_directory(dir);
    for (const auto& [name, bytes] : files) write_file(dir / name, bytes);
    RunOptions o;
    o.cwd = dir;
    o.input = keys;
    RunResult r = run_detached(POSIX_INSTALL, o);
    PosixRun run;
    run.status = r.status;
    run.screen_text = r.err;
    // The files have to be read before the folder is removed.
    run.files = files_of(dir);
    fs::remove_all(root);
    return run;
}

}  // namespace dos
