/*
 * Boots a Linux kernel in QEMU from an initramfs assembled in memory, then drives the guest over
 * its serial line and QEMU's monitor. Files gather as cpio entries in entries_ until boot() joins
 * them into one image and starts QEMU as a child process, so whatever is added later never reaches
 * the guest. After boot, two pipes carry the serial text for wait_line() and send_line(), while
 * screendump() and sendkey() go through the monitor socket.
 */
#include "linux_vm.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/files.h"

namespace {

using Clock = std::chrono::steady_clock;

const char QEMU[] = "qemu-system-x86_64";
const char BUSYBOX[] = "/bin/busybox";
const int MEMORY_MB = 256;

std::string kernel() {
    glob_t g{};
    std::string found;
    // glob returns its matches sorted, so this takes the last name in that order. With no match
    // the result stays empty, which missing() reports.
    if (glob("/boot/vmlinuz-*", 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[g.gl_pathc - 1];
    globfree(&g);
    return found;
}

bool readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool on_path(const std::string& program) {
    const char* path = getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');)
        if (access((d + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// The output of a command line, for ldd.
std::string output_of(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run " + command);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

// ---- cpio, the "newc" format that the kernel unpacks --------------------

std::string hex8(unsigned long v) {
    // Eight digits and the terminating zero. A regular file of mode 0755 has the mode word
    // 0100755, which gives "000081ED".
    char b[9];
    snprintf(b, sizeof b, "%08lX", v);
    return b;
}

void pad4(std::string& s) {
    while (s.size() % 4) s += '\0';
}

// An entry is the magic, thirteen hex fields, the name with its zero byte, and the data. The
// header takes 6 + 13 * 8 = 110 bytes, so the name "init" ends at 115 and is padded to 116. Both
// paddings count from the start of the entry; they stay right in the joined image because each
// entry's length is a multiple of four.
std::string cpio_entry(const std::string& name, unsigned mode, const std::string& data) {
    static unsigned long inode = 1;
    std::string e = "070701";
    for (unsigned long field : {inode++, (unsigned long)mode, 0ul, 0ul, 1ul, 0ul, (unsigned long)data.size(), 0ul,
                                0ul, 0ul, 0ul, (unsigned long)name.size() + 1, 0ul})
        e += hex8(field);
    e += name;
    e += '\0';
    pad4(e);
    e += data;
    pad4(e);
    return e;
}

}  // namespace

// ---- The picture ----------------------------------------------------------

uint32_t VgaPicture::pixel(int x, int y) const {
    // Rows lie one after another at three bytes a pixel: with a width of 720, pixel(2, 1) starts
    // at (720 + 2) * 3 = 2166. The caller must keep x and y inside the picture.
    size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}

// Rows and columns count from 1. The cell's top left pixel stands for its background, which holds
// only while the glyph leaves that corner free.
uint32_t VgaPicture::background(int row, int col) const { return pixel((col - 1) * CELL_W, (row - 1) * CELL_H); }

// Returns whether a pixel differs from the background. colour becomes 0 for an empty cell, the RGB
// value when all ink agrees, and -1 when it is mixed. No 24-bit pixel equals -1, so a mixed cell
// stays mixed through the rest of the scan.
bool VgaPicture::ink(int row, int col, int64_t& colour) const {
    uint32_t bg = background(row, col);
    bool any = false;
    colour = 0;
    for (int y = 0; y < CELL_H; ++y)
        for (int x = 0; x < CELL_W; ++x) {
            uint32_t p = pixel((col - 1) * CELL_W + x, (row - 1) * CELL_H + y);
            if (p == bg) continue;
            if (any && p != colour) colour = -1;
            if (!any) colour = p;
            any = true;
        }
    return any;
}

// ---- The machine ------------------------------------------------------------

std::string LinuxVm::missing() {
    std::string m;
    if (!on_path(QEMU)) m += " qemu-system-x86 (" + std::string(QEMU) + ")";
    std::string k = kernel();
    if (k.empty() || !readable(k)) m += " linux-image-amd64 (a readable /boot/vmlinuz-*)";
    // The initramfs holds busybox alone, without its libraries.
    if (!readable(BUSYBOX) || output_of(std::string("ldd ") + BUSYBOX + " 2>&1").find("not a dynamic") == std::string::npos)
        m += " busybox-static (a static /bin/busybox)";
    return m;
}

LinuxVm::LinuxVm() : dir_(scratch_.path()) {}

LinuxVm::~LinuxVm() {
    // wait_exit() sets pid_ to -1 once it has reaped QEMU, so a process number that may already
    // belong to another process is not killed here.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {to_serial_, from_serial_})
        if (fd >= 0) close(fd);
}

// Adds the parents of an absolute path, outermost first, because the kernel creates a file only in
// a directory it has already unpacked. "/lib/x/y.so" yields "lib" and "lib/x", without the leading
// slash; added_ keeps a directory from being entered twice.
void LinuxVm::add_dirs(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string d = path.substr(1, at - 1);
        if (!added_.insert(d).second) continue;
        entries_.push_back(cpio_entry(d, S_IFDIR | 0755, ""));
    }
}

void LinuxVm::add_file(const std::string& path, const std::string& bytes, unsigned mode) {
    add_dirs(path);
    added_.insert(path.substr(1));
    entries_.push_back(cpio_entry(path.substr(1), S_IFREG | mode, bytes));
}

void LinuxVm::add_host_file(const std::string& host, const std::string& path, unsigned mode) {
    add_file(path, read_file(host), mode);
}

// Copies the program and the libraries ldd names, each library at its host path so that the loader
// finds it. From "libc.so.6 => /lib/libc.so.6 (0x7f00)" the part from the first slash to the next
// space is taken; lines without a slash, such as the vdso's, have no file to copy.
void LinuxVm::add_program(const std::string& host, const std::string& path) {
    add_host_file(host, path);
    std::istringstream lines(output_of("ldd '" + host + "'"));
    for (std::string l; std::getline(lines, l);) {
        size_t slash = l.find('/');
        if (slash == std::string::npos) continue;
        std::string lib = l.substr(slash, l.find(' ', slash) - slash);
        if (added_.count(lib.substr(1)) == 0) add_host_file(lib, lib);
    }
}

void LinuxVm::boot(const std::string& init_script) {
    add_file("/init", init_script, 0755);
    add_host_file(BUSYBOX, "/bin/busybox");
    std::string image;
    for (const auto& e : entries_) image += e;
    // This name marks the end of a cpio archive, so it must come last.
    image += cpio_entry("TRAILER!!!", 0, "");
    std::string initrd = dir_ + "/init.cpio";
    write_file(initrd, image);
    std::string socket_path = dir_ + "/monitor";

    int in[2], out[2];
    if (pipe(in) || pipe(out)) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        int err = open((dir_ + "/qemu.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        // The descriptors now live on as the standard streams. A leftover in[1] would keep QEMU's
        // own input from ever reaching its end.
        for (int fd : {in[0], in[1], out[0], out[1], err}) close(fd);
        std::string k = kernel(), mon = "unix:" + socket_path + ",server,nowait", mem = std::to_string(MEMORY_MB);
        // The kernel reboots at once on a panic, and -no-reboot turns that into QEMU exiting,
        // which wait_exit() can see. args must outlive argv, which only points into its strings.
        std::vector<std::string> args = {
            QEMU, "-accel", "tcg", "-m", mem, "-kernel", k, "-initrd", initrd,
            "-append", "console=ttyS0 quiet panic=-1", "-display", "none", "-vga", "std", "-nic", "none",
            "-serial", "stdio", "-monitor", mon, "-no-reboot"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(QEMU, argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process.
        _exit(127);
    }
    close(in[0]);
    // While the parent held this write end, reading would never report the end of the stream after
    // QEMU exits, and wait_line() depends on that.
    close(out[1]);
    to_serial_ = in[1];
    from_serial_ = out[0];
    // Writing to an ended QEMU then fails with an error that send_line() throws, instead of
    // killing the test process. The setting applies to the whole process.
    signal(SIGPIPE, SIG_IGN);

    monitor_.connect(socket_path, std::chrono::seconds(30), [&] { return read_file(dir_ + "/qemu.log"); });
}

// Returns what follows the prefix: "DONE 3" with prefix "DONE " gives "3". Lines before the match
// are dropped, so calls must follow the order of the guest's output; text after it stays in
// pending_ for the next call. log_ keeps everything for the error messages.
std::string LinuxVm::wait_line(const std::string& prefix, int timeout_ms) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        size_t nl;
        while ((nl = pending_.find('\n')) != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) throw std::runtime_error("no line \"" + prefix + "\" on the serial line; it said:\n" + log_);
        pollfd p{from_serial_, POLLIN, 0};
        // A timeout or an interrupting signal goes round again, where the deadline decides.
        if (poll(&p, 1, int(left)) <= 0) continue;
        char buf[4096];
        ssize_t n = read(from_serial_, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("QEMU ended; the serial line said:\n" + log_);
        pending_.append(buf, size_t(n));
        log_.append(buf, size_t(n));
    }
}

void LinuxVm::send_line(const std::string& line) {
    std::string l = line + "\n";
    if (write(to_serial_, l.data(), l.size()) != ssize_t(l.size())) throw std::runtime_error("serial write");
}

VgaPicture LinuxVm::screendump() {
    std::string file = dir_ + "/screen.ppm";
    // Without this an earlier picture could be read as the new one.
    unlink(file.c_str());
    monitor_.command("screendump " + file);
    std::string ppm = read_file(file);
    // P6, width, height, maximum 255, one white space, then RGB triplets.
    std::istringstream head(ppm);
    std::string magic;
    int maxval = 0;
    VgaPicture pic;
    head >> magic >> pic.width >> pic.height >> maxval;
    if (magic != "P6" || maxval != 255) throw std::runtime_error("screendump: not a P6 picture");
    // tellg stands just behind the maximum, and exactly one byte is skipped since pixel data may
    // itself look like white space. For "P6\n720 400\n255\n" that is 14 + 1 = 15.
    size_t at = size_t(head.tellg()) + 1;
    pic.rgb.assign(ppm.begin() + long(at), ppm.end());
    if (pic.rgb.size() != size_t(pic.width) * size_t(pic.height) * 3) throw std::runtime_error("screendump: short");
    return pic;
}

void LinuxVm::sendkey(const std::string& key) { monitor_.command("sendkey " + key); }

bool LinuxVm::wait_exit(int timeout_ms) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < end) {
        int st;
        // WNOHANG makes this a poll, repeated until the deadline. On a timeout QEMU keeps running
        // and pid_ stays set, leaving the destructor to end it.
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
