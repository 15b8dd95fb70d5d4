// The distribution's Linux kernel booted in QEMU on a small initramfs, for
// tests on the real Linux virtual console: programs run on tty1, the VGA
// text screen comes back through the monitor's screendump, keys go in
// through its sendkey, and the init script talks to the test over the
// serial line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/qemu_monitor.h"

// A screendump: vgacon's 80x25 cells of 9x16 pixels.
struct VgaPicture {
    enum { CELL_W = 9, CELL_H = 16, COLS = 80, ROWS = 25 };
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t pixel(int x, int y) const;   // 0xRRGGBB
    // Cell (row, col), counted from 1: its background (its top left
    // pixel, blank in every letter and dot), and whether any pixel differs
    // from that, with the colour of those pixels (-1 when they differ).
    uint32_t background(int row, int col) const;
    bool ink(int row, int col, int64_t& colour) const;
};

class LinuxVm {
public:
    // What the machine lacks to run one, or "" when it has it all.
    static std::string missing();

    LinuxVm();
    ~LinuxVm();
    LinuxVm(const LinuxVm&) = delete;
    LinuxVm& operator=(const LinuxVm&) = delete;

    // ---- The initramfs, before boot ----
    void add_file(const std::string& path, const std::string& bytes, unsigned mode = 0644);
    // A host file at the same path, or at another one.
    void add_host_file(const std::string& host, const std::string& path, unsigned mode = 0755);
    // A dynamically linked program and every library that ldd names.
    void add_program(const std::string& host, const std::string& path);

    // Boots with this /init (a busybox shell script).  Kernel output goes
    // to the serial line; so does what init writes to /dev/ttyS0.
    void boot(const std::string& init_script);

    // The next line from the serial line that starts with prefix (the rest
    // of it), skipping others; throws after timeout_ms.
    std::string wait_line(const std::string& prefix, int timeout_ms);
    // A line to init, which reads it from /dev/ttyS0.
    void send_line(const std::string& line);

    VgaPicture screendump();
    void sendkey(const std::string& key);

    // Waits for the machine to power off.
    bool wait_exit(int timeout_ms);

    const std::string& serial_log() const { return log_; }

private:
    void add_dirs(const std::string& path);

    TempDir scratch_;
    std::string dir_;
    std::vector<std::string> entries_;   // cpio newc entries, in order
    std::set<std::string> added_;        // their names
    pid_t pid_ = -1;
    int to_serial_ = -1, from_serial_ = -1;
    QemuMonitor monitor_;
    std::string pending_, log_;
};
