/*
 * Builds the FAT disk images that the DOS tests need, boots them in QEMU or on an 8086 emulator,
 * and hands back what the run left. For QEMU, a Disk is made and filled through the mtools
 * programs, a Machine is started on the images, and converse() polls its text screen and types
 * keys until the machine ends or time runs out; all_files() then reads the disk back. The emulator
 * takes no keys: run_on_8086() builds it, puts the files and the batch on a floppy copy, and
 * captures its console. Both ways take the FreeDOS files from the folder set by use_folder(),
 * which must come first. Most failures surface as std::runtime_error.
 */
#include "freedos.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <regex>
#include <stdexcept>
#include <thread>

#include "dosbox.h"
#include "support/run.h"

namespace fs = std::filesystem;

namespace freedos {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto BOOT_LIMIT = std::chrono::seconds(30);
constexpr auto BUILD_LIMIT = std::chrono::seconds(120);
// The pause between two looks at the screen, or between two checks that the machine has ended.
constexpr auto POLL = std::chrono::milliseconds(50);
// How long a key may take to show on the screen before the conversation
// goes on anyway: a key that changes nothing visible (or a slow machine).
constexpr auto KEY_SHOWN_LIMIT = std::chrono::seconds(10);

// The files taken from the folder, as its README lists them.
const std::vector<std::string> QEMU_FILES = {"KERNEL.SYS", "COMMAND.COM", "MODE.COM", "FAT12BOOT.BIN"};
const std::vector<std::string> EMULATOR_FILES = {"FD8086T.IMG", "8086tiny/8086tiny.c", "8086tiny/Makefile", "8086tiny/bios"};

// The hard disk's geometry: 16 heads, 63 sectors a track, 8 cylinders, the
// partition from the second track on (about 4 MB: FAT12).
enum : unsigned { HEADS = 16, SECTORS = 63, CYLINDERS = 8, SECTOR_BYTES = 512, PARTITION_START = SECTORS };
// 8 * 16 * 63 = 8064 sectors in all, of which 8064 - 63 = 8001 belong to the partition.
enum : unsigned { TOTAL_SECTORS = CYLINDERS * HEADS * SECTORS, PARTITION_SECTORS = TOTAL_SECTORS - PARTITION_START };
enum : unsigned char { PARTITION_ACTIVE = 0x80, PARTITION_FAT12 = 0x01 };
enum : unsigned { PARTITION_TABLE = 0x1BE, BOOT_SIGNATURE = 0x1FE };

// The text memory of page 0, the BIOS's cursor of page 0, and its rows
// less one (below 24: not set, 25 rows).
const char SCREEN_AT[] = "0xb8000";
// Read as one word: the column is in the low byte, the row in the high byte.
const char CURSOR_AT[] = "0x450";
// Only the low byte of the word read here counts; the high byte belongs to the next BIOS variable.
const char LAST_ROW_AT[] = "0x484";
enum { MIN_ROWS = 25, COLS = 80 };

std::string folder_in_use;

void check(int status, const std::string& what) {
    if (status != 0) throw std::runtime_error(what + " failed");
}

std::string dos_to_mtools(const std::string& path) {
    std::string p = "::";
    for (char c : path) p += c == '\\' ? '/' : c;
    return p;
}

// The CHS triple of a partition entry for a sector number.
void put_chs(std::string& mbr, size_t at, unsigned lba) {
    // Sectors count from 1, heads and cylinders from 0. Sector 63 gives cylinder 0, head 1, sector
    // 1; the disk's last, 8063, gives cylinder 7, head 15, sector 63.
    unsigned c = lba / (HEADS * SECTORS), h = lba / SECTORS % HEADS, s = lba % SECTORS + 1;
    mbr[at] = char(h);
    // The sector takes the low six bits; bits 8 and 9 of the cylinder go into the top two, and its
    // low eight bits follow in the next byte.
    mbr[at + 1] = char((c >> 2 & 0xC0) | s);
    mbr[at + 2] = char(c & 0xFF);
}

// Lowest byte first, as the MBR wants it: 8001 (1F41h) is stored as 41 1F 00 00.
void put_le32(std::string& b, size_t at, unsigned v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i) & 0xFF);
}

// xp's words, in the order of the addresses: "0000000000b8000: 0x0720 ...".
std::vector<unsigned> words_of(const std::string& reply) {
    std::vector<unsigned> words;
    // Exactly four digits: the lookahead keeps a longer number, such as 0xb8000, from counting as
    // a word.
    static const std::regex word("0x([0-9a-f]{4})(?![0-9a-f])");
    // Matching starts at the first line break, so numbers on the reply's first line are not taken
    // for data. A reply of one line gives no words, which screen() reports as an error.
    size_t body = reply.find('\n');
    if (body == std::string::npos) return words;
    for (std::sregex_iterator i(reply.begin() + long(body), reply.end(), word), end; i != end; ++i)
        words.push_back(unsigned(std::stoul((*i)[1].str(), nullptr, 16)));
    return words;
}

}  // namespace

// ---- What is needed ------------------------------------------------------------

void use_folder(const std::string& dir) { folder_in_use = dir; }

fs::path folder_file(const std::string& name) { return fs::path(folder_in_use) / name; }

std::vector<std::string> missing_files(MachineKind kind) {
    std::vector<std::string> missing;
    for (const std::string& name : kind == MachineKind::PC_IN_QEMU ? QEMU_FILES : EMULATOR_FILES)
        if (access(folder_file(name).c_str(), R_OK) != 0) missing.push_back(folder_file(name).string());
    return missing;
}

// A tool's name is empty when it was not found. mmd answers for mformat and mcopy too, as all
// three come with mtools.
std::vector<std::string> missing_tools(MachineKind kind) {
    std::vector<std::string> missing;
    if (kind == MachineKind::PC_IN_QEMU) {
        if (std::string(QEMU).empty()) missing.push_back("qemu-system-i386 (Debian: qemu-system-x86)");
        if (std::string(MMD).empty()) missing.push_back("mmd (Debian: mtools)");
    } else if (std::string(MAKE).empty()) {
        missing.push_back("make (Debian: make)");
    }
    return missing;
}

// ---- Disks -------------------------------------------------------------------------

Disk Disk::boot_floppy(const std::string& image) {
    // mformat -C creates the image file, so one left from an earlier run goes first; it is no
    // error if there is none.
    fs::remove(image);
    check(dos::tool({MFORMAT, "-C", "-f", "1440", "-B", folder_file("FAT12BOOT.BIN").string(), "-i", image, "::"}),
          "mformat " + image);
    // A floppy has no partition table: the file system starts at byte 0, and mtools takes the
    // plain file name.
    Disk d(image, image);
    d.put_host_file("KERNEL.SYS", folder_file("KERNEL.SYS").string());
    d.put_host_file("COMMAND.COM", folder_file("COMMAND.COM").string());
    return d;
}

Disk Disk::hard_disk(const std::string& image) {
    // The MBR holds only the partition entry and the signature, no boot code: the machine boots
    // from A:.
    std::string mbr(SECTOR_BYTES, '\0');
    size_t e = PARTITION_TABLE;
    mbr[e] = char(PARTITION_ACTIVE);
    put_chs(mbr, e + 1, PARTITION_START);
    mbr[e + 4] = char(PARTITION_FAT12);
    put_chs(mbr, e + 5, TOTAL_SECTORS - 1);
    put_le32(mbr, e + 8, PARTITION_START);
    put_le32(mbr, e + 12, PARTITION_SECTORS);
    // Without the bytes 55 AA at the sector's end, the partition table does not count as valid.
    mbr[BOOT_SIGNATURE] = '\x55';
    mbr[BOOT_SIGNATURE + 1] = '\xAA';
    write_file(image, mbr + std::string(size_t(TOTAL_SECTORS - 1) * SECTOR_BYTES, '\0'));
    // The file system starts at byte 63 * 512 = 32256, so mtools gets the name image@@32256.
    std::string partition = image + "@@" + std::to_string(PARTITION_START * SECTOR_BYTES);
    // The size, the geometry and the hidden sectors (-H) go into the partition's boot sector and
    // must agree with the MBR entry above.
    check(dos::tool({MFORMAT, "-i", partition, "-T", std::to_string(PARTITION_SECTORS), "-h", std::to_string(HEADS), "-s",
                     std::to_string(SECTORS), "-H", std::to_string(PARTITION_START), "::"}),
          "mformat " + partition);
    return Disk(image, partition);
}

Disk Disk::copy_of(const std::string& from, const std::string& image) {
    fs::copy_file(from, image, fs::copy_options::overwrite_existing);
    // The copy takes over the permissions of its source, which may be read-only, and mcopy has to
    // write to it.
    fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return Disk(image, image);
}

// Works from the outermost folder inwards: for NOFN\GAME it makes NOFN, then NOFN\GAME. The last
// round has no '\' left to find, so substr() takes the whole path and the loop ends.
void Disk::make_folder(const std::string& path) {
    for (size_t at = 0; at != std::string::npos;) {
        at = path.find('\\', at + 1);
        std::string dir = path.substr(0, at);
        // put() comes here for each file, so the same folder turns up again and again; mmd runs
        // for it once. The list knows only folders made through this object, and compares names
        // with their case.
        if (std::find(dirs_.begin(), dirs_.end(), dir) != dirs_.end()) continue;
        check(dos::tool({MMD, "-i", mtools_, dos_to_mtools(dir)}), "mmd " + dir);
        dirs_.push_back(dir);
    }
}

void Disk::put(const std::string& path, const std::string& bytes) {
    // mcopy copies from a host file, so the bytes pass through a temporary one beside the image.
    std::string staged = image_ + ".staged";
    write_file(staged, bytes);
    put_host_file(path, staged);
    fs::remove(staged);
}

void Disk::put_host_file(const std::string& path, const std::string& host_file) {
    size_t folder_end = path.rfind('\\');
    if (folder_end != std::string::npos) make_folder(path.substr(0, folder_end));
    // With -o, mcopy replaces a file of the same name without asking, which lets a caller put its
    // own AUTOEXEC.BAT over an existing one.
    check(dos::tool({MCOPY, "-o", "-i", mtools_, host_file, dos_to_mtools(path)}), "mcopy " + path);
}

std::map<std::string, std::string> Disk::all_files() const {
    fs::path out = image_ + ".files";
    // Leftovers of an earlier call would otherwise show up as files of the disk.
    fs::remove_all(out);
    fs::create_directory(out);
    check(dos::tool({MCOPY, "-s", "-n", "-i", mtools_, "::*", out.string()}), "mcopy from " + image_);
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        // Folders get no entry of their own, so an empty one leaves no trace in the result.
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), out).string(), dos;
        for (char c : rel) dos += c == '/' ? '\\' : char(std::toupper(static_cast<unsigned char>(c)));
        files[dos] = read_file(e.path());
    }
    fs::remove_all(out);
    return files;
}

// ---- The screen ----------------------------------------------------------------------

std::string TextScreen::row(int r) const {
    std::string s = ch[size_t(r)];
    // For a blank row find_last_not_of() gives npos, and npos + 1 is 0: the whole string is
    // erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string TextScreen::cursor_line() const {
    std::string s = ch[size_t(cursor_row)].substr(0, size_t(cursor_col));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string TextScreen::text() const {
    std::string t;
    for (size_t r = 0; r < ch.size(); ++r) t += row(int(r)) + "\n";
    return t;
}

// ---- The machine ----------------------------------------------------------------------

Machine::Machine(const std::string& dir, const Disk& a, const Disk& c) : dir_(dir), a_(a.image()), c_(c.image()) {}

Machine::~Machine() { kill(); }

void Machine::boot() {
    std::string socket_path = dir_ + "/monitor";
    // A socket file left by an earlier machine would be in the way of the new one.
    fs::remove(socket_path);
    ChildSpec spec;
    // Virtual time runs by the instructions executed (-icount): with the
    // host's clock, the BIOS's timing of the disks sometimes comes out so
    // far off that the kernel's first look at the drives never ends.
    spec.argv = {QEMU, "-accel", "tcg", "-icount", "shift=auto", "-display", "none", "-vga", "std", "-nic", "none", "-no-reboot",
                 "-drive", "file=" + a_ + ",if=floppy,index=0,format=raw,readonly=on",
                 "-drive", "if=floppy,index=1", "-global", "isa-fdc.fdtypeB=144",
                 "-drive", "file=" + c_ + ",if=ide,index=0,format=raw",
                 "-boot", "a", "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
                 "-monitor", "unix:" + socket_path + ",server,nowait"};
    spec.in = Stream::null();
    spec.out = Stream::file(dir_ + "/qemu.log");
    spec.err = Stream::output();
    pid_ = spawn(spec);
    monitor_.connect(socket_path, BOOT_LIMIT, [&] { return read_file(dir_ + "/qemu.log"); });
}

// Takes three monitor commands while the machine runs on, so the cursor and the cells may come
// from slightly different moments. Throws when a reply holds too few words.
TextScreen Machine::screen() {
    std::vector<unsigned> cursor = words_of(monitor_.command(std::string("xp /1xh ") + CURSOR_AT));
    std::vector<unsigned> last_row = words_of(monitor_.command(std::string("xp /1xh ") + LAST_ROW_AT));
    if (cursor.empty() || last_row.empty()) throw std::runtime_error("xp gave no cursor");
    // A BIOS byte of 49 means 50 rows; 0, not set, would mean one row and is raised to 25.
    int rows = std::max(int(last_row[0] & 0xFF) + 1, int(MIN_ROWS));
    std::vector<unsigned> cells =
        words_of(monitor_.command("xp /" + std::to_string(rows * COLS) + "xh " + SCREEN_AT));
    if (cells.size() < size_t(rows * COLS)) throw std::runtime_error("xp gave no screen");
    TextScreen s;
    s.ch.resize(size_t(rows));
    s.attr.resize(size_t(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < COLS; ++c) {
            // The low byte is the character, the high byte its attribute: 0741h is 'A' in
            // attribute 07h.
            unsigned cell = cells[size_t(r * COLS + c)];
            s.ch[size_t(r)] += char(cell & 0xFF);
            s.attr[size_t(r)] += char(cell >> 8);
        }
    s.cursor_col = int(cursor[0] & 0xFF);
    // 0521h is row 5, column 33. The limit keeps the row inside ch, which cursor_line() indexes
    // without a check.
    s.cursor_row = std::min(int(cursor[0] >> 8), rows - 1);
    return s;
}

void Machine::sendkey(const std::string& key) { monitor_.command("sendkey " + key); }

// Also true before boot(). Once the end is seen, pid_ is cleared, so that kill() cannot signal
// another process that has been given the same number.
bool Machine::ended() {
    if (pid_ < 0) return true;
    if (!child_ended(pid_)) return false;
    pid_ = -1;
    return true;
}

void Machine::kill() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    // Waiting reaps the child and makes sure that QEMU has let go of the disk images. A second
    // call, such as the destructor's, finds pid_ cleared and does nothing.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// ---- Typing -------------------------------------------------------------------------------

Conversation converse(Machine& m, const std::vector<Step>& steps, const std::vector<Question>& questions,
                      std::chrono::seconds limit) {
    Conversation c;
    // The limit is looked at once a round, so waiting for a key to show can carry the conversation
    // some seconds past it.
    auto end = Clock::now() + limit;
    size_t next = 0;
    // The screen, unless the machine ends meanwhile: its monitor then goes
    // away in the middle of a command.
    auto look = [&](TextScreen& s) {
        try {
            s = m.screen();
            return true;
        } catch (const std::runtime_error&) {
            // A failed command may come just before the process is seen to end, so the end gets
            // time to show. If the machine is still running after that, the monitor's failure is a
            // real one and is thrown on.
            for (auto gone = Clock::now() + BOOT_LIMIT; Clock::now() < gone; std::this_thread::sleep_for(POLL))
                if (m.ended()) return false;
            throw;
        }
    };
    // After a key, the screen must change before anything is typed again:
    // a question still shown is one already answered.
    auto type = [&](const std::string& key, const TextScreen& before) {
        m.sendkey(key);
        TextScreen now;
        for (auto shown = Clock::now() + KEY_SHOWN_LIMIT; Clock::now() < shown; std::this_thread::sleep_for(POLL)) {
            if (!look(now)) return;
            // Only the cursor's row and the text before the cursor count as a change; output
            // elsewhere on the screen does not.
            if (now.cursor_row != before.cursor_row || now.cursor_line() != before.cursor_line()) return;
        }
    };
    TextScreen s;
    while (look(s)) {
        if (Clock::now() > end) {
            c.last_screen = s.text();
            m.kill();
            return c;
        }
        std::string line = s.cursor_line();
        // Steps go strictly in order and come before the questions: a pause that the next step
        // waits for is that step's, although the question "Press any key" would match it too.
        if (next < steps.size() && line == steps[next].cursor_line) {
            type(steps[next].key, s);
            c.steps_done.push_back(steps[next++].name);
            continue;
        }
        auto q = std::find_if(questions.begin(), questions.end(),
                              [&](const Question& q) { return line.find(q.part) != std::string::npos; });
        if (q == questions.end()) {
            std::this_thread::sleep_for(POLL);
            continue;
        }
        // The line is noted before the key is typed, together with the last step done, so that a
        // test can tell which program caused the question.
        c.asked.push_back(Asked{c.steps_done.empty() ? "" : c.steps_done.back(), line});
        type(q->key, s);
    }
    // Reached only when look() finds the machine gone; running out of time returns above with
    // ended still false.
    c.ended = true;
    return c;
}

// ---- The 8086 emulator --------------------------------------------------------------------

EmulatorRun run_on_8086(const std::string& dir, const std::map<std::string, std::string>& host_files,
                        const std::string& autoexec, std::chrono::seconds limit) {
    fs::path emulator = fs::path(dir) / "8086tiny";
    // The build writes into the source tree, so it runs on a copy and the user's folder stays as
    // it is.
    fs::copy(folder_file("8086tiny"), emulator, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& e : fs::recursive_directory_iterator(emulator))
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    // The iterator above visits what is in the folder but not the folder itself, where make has to
    // create files.
    fs::permissions(emulator, fs::perms::owner_all, fs::perm_options::add);
    ChildSpec make;
    make.argv = {MAKE, "-C", emulator.string(), "no_graphics"};
    make.in = Stream::null();
    make.out = Stream::file(dir + "/make.log");
    make.err = Stream::output();
    std::optional<int> built = wait_child_for(spawn(make), BUILD_LIMIT);
    // No value means that the build ran out of time; that and a failing make are reported alike,
    // with make's log.
    if (!built || shell_status(*built) != 0)
        throw std::runtime_error("make no_graphics of the 8086 emulator failed:\n" + read_file(dir + "/make.log"));

    Disk floppy = Disk::copy_of(folder_file("FD8086T.IMG").string(), dir + "/fd8086t.img");
    for (const auto& [name, host] : host_files) floppy.put_host_file(name, host);
    floppy.put("AUTOEXEC.BAT", autoexec);

    ChildSpec run;
    run.argv = {(emulator / "8086tiny").string(), (emulator / "bios").string(), floppy.image()};
    run.in = Stream::null();
    run.out = Stream::file(dir + "/console.txt");
    run.err = Stream::null();
    EmulatorRun r;
    // Only whether the emulator ended in time is kept, not its exit status. The console is read in
    // both cases, so a program that hangs still shows how far it came.
    r.timed_out = !wait_child_for(spawn(run), limit).has_value();
    r.console = read_file(dir + "/console.txt");
    return r;
}

}  // namespace freedos
