// A real DOS kernel for the DOS programs: FreeDOS with its shell FreeCOM,
// booted in QEMU (TCG, no display), and FreeDOS on an 8086 emulator.  The
// FreeDOS files come from a folder that the user names (the CMake cache
// variable GLYPHIX_FREEDOS_DIR, which the test program gets as --folder);
// it is only read.
//
// The QEMU machine:
//   A:  the boot floppy, write-protected: the kernel, FreeCOM, an
//       AUTOEXEC.BAT that runs C:\RUN.BAT, and whatever a test adds
//   B:  a floppy drive with no disk in it
//   C:  a hard disk of one FAT12 partition: the programs, the helpers, the
//       test's folders and its results
// The disks are FAT images made with mtools, and read back with mtools once
// the machine has ended.  While it runs, the text screen comes from video
// memory through the monitor (xp), and keys go in through its sendkey.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/qemu_monitor.h"

namespace freedos {

// The folder of the FreeDOS files, named once before any machine is made.
void use_folder(const std::string& dir);
// A file of that folder.
std::filesystem::path folder_file(const std::string& name);

// The two machines: FreeDOS in QEMU, and FreeDOS on the 8086 emulator,
// which is built from its source here.
enum class MachineKind { PC_IN_QEMU, EMULATOR_8086 };
// The files of the folder that a machine needs and that are not there (or
// cannot be read), as their paths; the folder's README lists them all.
std::vector<std::string> missing_files(MachineKind kind);
// The programs that a machine needs and that this computer lacks, each
// with its Debian package.
std::vector<std::string> missing_tools(MachineKind kind);

// A FAT image; DOS paths use '\' and are taken relative to the root.
class Disk {
public:
    // A 1.44 MB floppy with the FreeDOS boot sector, the kernel and FreeCOM.
    static Disk boot_floppy(const std::string& image);
    // A hard disk with an MBR and one FAT12 partition filling it.
    static Disk hard_disk(const std::string& image);
    // A copy of an existing floppy image, made writable.
    static Disk copy_of(const std::string& from, const std::string& image);

    // Makes the folder and the folders it is in.
    void make_folder(const std::string& path);
    // Writes the file, making its folders.
    void put(const std::string& path, const std::string& bytes);
    void put_host_file(const std::string& path, const std::string& host_file);

    // Every file of the disk, copied to a host folder: their DOS paths
    // (upper case, as FAT keeps them) with their bytes.
    std::map<std::string, std::string> all_files() const;

    const std::string& image() const { return image_; }

private:
    Disk(std::string image, std::string mtools_image) : image_(std::move(image)), mtools_(std::move(mtools_image)) {}

    std::string image_;    // the file
    std::string mtools_;   // as mtools names it (with @@offset for a partition)
    std::vector<std::string> dirs_;
};

// The text screen as video memory holds it: every row of the text mode
// (25, or 50 with the 8x8 font), 80 characters and attributes each, and
// the cursor (0-based) of page 0.
struct TextScreen {
    std::vector<std::string> ch, attr;
    int cursor_row = 0, cursor_col = 0;

    std::string row(int r) const;           // 0-based, trailing blanks removed
    // The cursor's row up to the cursor, trailing blanks removed: what a
    // program asking for a key has just written.
    std::string cursor_line() const;
    std::string text() const;               // every row, one a line
};

class Machine {
public:
    // The machine on these disks, A: write-protected.
    Machine(const std::string& dir, const Disk& a, const Disk& c);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    void boot();
    TextScreen screen();
    void sendkey(const std::string& key);
    // True once QEMU has ended (the machine wrote to its exit port, or it
    // was killed).
    bool ended();
    void kill();

private:
    std::string dir_, a_, c_;
    pid_t pid_ = -1;
    QemuMonitor monitor_;
};

// What a test types, and when.  The machine asks something when the
// cursor's line reads a text up to the cursor: a step waits for its text
// and then types its key; a question may come at any time, and is
// answered, and noted with the step that came before it.
struct Step {
    std::string name;
    std::string cursor_line;   // the line, exactly, trailing blanks removed
    std::string key;           // as sendkey names it
};
struct Question {
    std::string part;          // a part of the cursor's line
    std::string key;
};
struct Asked {
    std::string after_step;    // "" before the first
    std::string line;          // the cursor's line
};
struct Conversation {
    std::vector<std::string> steps_done;
    std::vector<Asked> asked;
    bool ended = false;        // the machine ended by itself within the limit
    std::string last_screen;   // when it did not
};
Conversation converse(Machine& m, const std::vector<Step>& steps, const std::vector<Question>& questions,
                      std::chrono::seconds limit);

// FreeDOS on the 8086 emulator: the emulator is built from its source in
// dir, boots a copy of its floppy with the files added and this
// AUTOEXEC.BAT, and what the console shows is the result.  The run ends
// when the emulator stops (a jump to 0000:0000, as QUITEMU.COM on that
// floppy makes) or after limit; timed_out tells which.
struct EmulatorRun {
    std::string console;
    bool timed_out = false;
};
EmulatorRun run_on_8086(const std::string& dir, const std::map<std::string, std::string>& host_files,
                        const std::string& autoexec, std::chrono::seconds limit);

}  // namespace freedos
