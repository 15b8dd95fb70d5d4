// The converter against the tools a user could reach for, each figure a
// ratio measured in this one run: a 64 MiB configuration of realistic lines
// converted in a tmpfs folder against `dd bs=64K`, and against `grep -v`
// and `sed` dropping the GRAPHICS lines of the same bytes there; the same
// on disk against `dd bs=64K conv=fsync`; the installer's peak memory for
// 1 KiB and for 64 MiB; and its whole run on a 1 KiB configuration against
// /bin/true.  The rounds interleave the programs, and each figure is the
// median of the rounds' ratios.  The installer runs as shipped, answered
// "y", with no terminal.  With CONVERT_BENCH_KEEP set to a file name, the
// 64 MiB configuration as the installer converted it is kept there, so
// that two builds can be compared byte for byte.
//
//   convert_bench INSTALL [INSTALL.COM [TMPFS_FOLDER [DISK_FOLDER]]]
//   convert_bench --config BYTES FILE   writes such a configuration of at
//                                       least BYTES (bench/callgrind.sh)
//   convert_bench --cut BYTES FILE      writes its first lines, as many
//                                       whole ones as BYTES hold
//                                       (bench/dos_bench.sh)
//   convert_bench --start-up INSTALL    the start-up against /bin/true, the
//                                       peak memory and the system calls of
//                                       one run on 1 KiB, alone (the
//                                       archive's static program)
#include <sys/statfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "measure.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t BIG_BYTES = size_t(64) << 20;
constexpr size_t SMALL_BYTES = 1024;
constexpr int ROUNDS = 7;          // big files: install, dd and grep in turn
constexpr int START_ROUNDS = 301;  // the 1 KiB run against /bin/true
constexpr long TMPFS_MAGIC_NUMBER = 0x01021994;

// ---- The configuration ------------------------------------------------------

// Lines as a NetHack configuration has them, mostly short: about 45%
// option lines (some with blanks and lower case, some continued, now and
// then a symbol option that the converter drops), comments, paths and
// other statements, empty lines, and GRAPHICS and SYMBOLS statements with
// their continuation lines.
std::string make_config(size_t bytes) {
    static const char* const OPTS[] = {"time", "showexp", "!autopickup", "color", "number_pad", "!rest_on_space",
                                       "verbose", "confirm", "safe_pet", "silent", "sortpack", "fixinv",
                                       "rawio", "!bios", "IBMgraphics", "standout", "nonews", "hilite_pet"};
    constexpr unsigned NOPTS = sizeof OPTS / sizeof OPTS[0];
    std::mt19937 rng(7);
    auto opt = [&] { return std::string(OPTS[rng() % NOPTS]); };
    auto num = [&](unsigned n) { return std::to_string(rng() % n); };
    std::string s;
    s.reserve(bytes + 512);
    while (s.size() < bytes) {
        switch (rng() % 41) {
        case 0: case 1: case 2: case 3: case 4: case 5:
            s += "OPTIONS=" + opt() + "," + opt();
            break;
        case 6: case 7: case 8: case 9:
            s += "OPTIONS=" + opt() + "," + opt() + "," + opt() + "," + opt();
            break;
        case 10: case 11:
            s += "OPTIONS=name:player" + num(1000) + ",fruit:mango";
            break;
        case 12: case 13:
            s += "  options = catname:Tabby , dogname:Rex" + num(100);
            break;
        case 14: case 15: case 16:
            s += "OPTIONS=" + opt();
            break;
        case 17:
            s += "options=" + opt() + ", " + opt() + ",\\\r\n  " + opt() + "," + opt();
            break;
        case 18:
            s += "OPTIONS=packorder:\")[%?+!=/(*`0_,pettype:cat";
            break;
        case 19:
            s += "OPTIONS=monsters:abcdefghijklmnopqrstuvwxyz@";
            break;
        case 20: case 21: case 22: case 23: case 24:
            s += "# " + opt() + " is kept from the old set-up";
            break;
        case 25: case 26:
            s += "#";
            break;
        case 27:
            s += "   # indented note " + num(10000);
            break;
        case 28: case 29: case 30:
            break;
        case 31: case 32:
            s += "HACKDIR=C:\\GAMES\\NETHACK";
            break;
        case 33:
            s += "LEVELS=C:\\GAMES\\NETHACK\\LEVELS" + num(10);
            break;
        case 34:
            s += "SAVE=C:\\GAMES\\NETHACK\\SAVE;n";
            break;
        case 35:
            s += "OPTIONS = " + opt();
            break;
        case 36: case 37:
            s += "GRAPHICS=032 179 196 218 191 192 217 197 \\\r\n         193 194 180 195 249 239 \\\r\n"
                 "         035 035 060 062";
            break;
        case 38: case 39:
            s += "SYMBOLS=S_vwall:179,S_hwall:196,\\\r\n        S_tlcorn:218,S_trcorn:191";
            break;
        default:
            s += "DUNGEON=032 179 196 218 191 192 217";
            break;
        }
        s += "\r\n";
    }
    return s;
}

void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

bool is_tmpfs(const fs::path& p) {
    struct statfs st{};
    return statfs(p.c_str(), &st) == 0 && long(st.f_type) == TMPFS_MAGIC_NUMBER;
}

// ---- The runs -----------------------------------------------------------------

// A folder of its own in base, with a configuration of that size and the
// answer.  The configuration is not kept in memory: a child starts as a
// copy of this process, and its peak memory counts from there.
struct Folder {
    fs::path dir;
    Folder(const fs::path& base, size_t bytes) {
        dir = base / ("glyphix-bench-" + std::to_string(getpid()));
        fs::create_directories(dir);
        put(dir / "keys", "y");
        put(dir / "source.cnf", make_config(bytes));
    }
    ~Folder() { fs::remove_all(dir); }
};

// Only the program's own run is timed: the fresh NETHACK.CNF, the removal
// of the last run's files and of the last copy happen before.
Measured install_once(const std::string& install, const Folder& f) {
    for (const char* name : {"net-cnf.bak", "nh.bat", "nethack.cnf"}) fs::remove(f.dir / name);
    fs::copy_file(f.dir / "source.cnf", f.dir / "nethack.cnf");
    Launch l;
    l.argv = {install};
    l.cwd = f.dir;
    l.stdin_path = f.dir / "keys";
    Measured m = run_measured(l);
    if (m.status != 0) {
        fprintf(stderr, "install failed with status %d\n", m.status);
        exit(1);
    }
    return m;
}

Measured tool_once(const Folder& f, std::vector<std::string> argv, bool output_to_copy = false) {
    fs::remove(f.dir / "copy.cnf");
    Launch l;
    l.argv = std::move(argv);
    l.cwd = f.dir;
    l.env = {"LC_ALL=C"};
    if (output_to_copy) l.stdout_path = f.dir / "copy.cnf";
    return run_measured(l);
}

const std::vector<std::string> DD = {"dd", "if=source.cnf", "of=copy.cnf", "bs=64K", "status=none"};
const std::vector<std::string> DD_FSYNC = {"dd", "if=source.cnf", "of=copy.cnf", "bs=64K", "conv=fsync", "status=none"};
const std::vector<std::string> GREP = {"grep", "-v", "-i", "^ *GRAPHICS", "source.cnf"};
const std::vector<std::string> SED = {"sed", "/^ *GRAPHICS/Id", "source.cnf"};

struct Figures {
    double install = 0, other = 0, ratio = 0;
};

// install and another program in turn, ROUNDS times: the median times and
// the median of the rounds' ratios.
template <class Other>
Figures against(const std::string& install, const Folder& f, int rounds, Other other, long* peak = nullptr) {
    std::vector<double> ti, to, ratio;
    for (int r = 0; r < rounds; ++r) {
        Measured m = install_once(install, f);
        double t = other().seconds;
        ti.push_back(m.seconds);
        to.push_back(t);
        ratio.push_back(m.seconds / t);
        if (peak) *peak = std::max(*peak, m.peak_kib);
    }
    return {median(ti), median(to), median(ratio)};
}

// The system calls of one run on the small configuration, counted by
// strace -f -c (each call of every kind, the C library's start included);
// -1 where strace is not there.
long system_calls(const std::string& install, const Folder& f) {
    for (const char* name : {"net-cnf.bak", "nh.bat", "nethack.cnf"}) fs::remove(f.dir / name);
    fs::copy_file(f.dir / "source.cnf", f.dir / "nethack.cnf");
    const fs::path counts = f.dir / "strace.txt";
    Launch l;
    l.argv = {"strace", "-f", "-c", "-o", counts, install};
    l.cwd = f.dir;
    l.stdin_path = f.dir / "keys";
    if (run_measured(l).status != 0 || !fs::exists(counts)) return -1;
    // The summary's last line: "100.00  seconds  usecs/call  calls  errors  total".
    std::ifstream file(counts);
    std::stringstream text;
    text << file.rdbuf();
    std::istringstream in(text.str());
    std::string line, last;
    while (std::getline(in, line))
        if (line.find(" total") != std::string::npos) last = line;
    std::istringstream words(last);
    std::string percent, seconds, per_call;
    long calls = -1;
    words >> percent >> seconds >> per_call >> calls;
    return calls;
}

// The figures of a program's start, for the archive's static program and
// the one the tests run: the time against /bin/true, the peak memory, and
// the system calls of a whole run.
int start_up_only(const std::string& install, const fs::path& tmpfs) {
    Folder f(tmpfs, SMALL_BYTES);
    Launch truth;
    truth.argv = {"/bin/true"};
    long peak = 0;
    const Figures start = against(install, f, START_ROUNDS, [&] { return run_measured(truth); }, &peak);
    const long calls = system_calls(install, f);
    printf("%s\n", install.c_str());
    printf("  start-up, 1 KiB: install / /bin/true   %5.2f   (%.0f us, %.0f us; median of %d)\n", start.ratio,
           start.install * 1e6, start.other * 1e6, START_ROUNDS);
    printf("  peak memory, 1 KiB                     %ld KiB\n", peak);
    if (calls >= 0) printf("  system calls of one run, 1 KiB         %ld (strace -f -c)\n", calls);
    else printf("  system calls: no figure (strace is not there)\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--start-up") return start_up_only(fs::absolute(argv[2]), "/dev/shm");
    if (argc == 4 && std::string(argv[1]) == "--config") {
        put(argv[3], make_config(std::stoul(argv[2])));
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--cut") {
        const size_t bytes = std::stoul(argv[2]);
        std::string s = make_config(bytes);
        s.resize(s.rfind("\r\n", bytes - 2) + 2);
        put(argv[3], s);
        return 0;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: convert_bench INSTALL [INSTALL.COM [TMPFS_FOLDER [DISK_FOLDER]]]\n"
                        "       convert_bench --start-up INSTALL\n"
                        "       convert_bench --config BYTES FILE\n"
                        "       convert_bench --cut BYTES FILE\n");
        return 2;
    }
    const std::string install = fs::absolute(argv[1]);
    const fs::path tmpfs = argc > 3 ? fs::path(argv[3]) : fs::path("/dev/shm");
    const fs::path disk = argc > 4 ? fs::path(argv[4]) : fs::temp_directory_path();
    if (!is_tmpfs(tmpfs)) {
        fprintf(stderr, "%s is not a tmpfs folder\n", tmpfs.c_str());
        return 2;
    }
    long peak_big = 0, peak_small = 0;
    Figures dd, grep, sed, start;
    {
        Folder f(tmpfs, BIG_BYTES);
        dd = against(install, f, ROUNDS, [&] { return tool_once(f, DD); }, &peak_big);
        grep = against(install, f, ROUNDS, [&] { return tool_once(f, GREP, true); }, &peak_big);
        sed = against(install, f, ROUNDS, [&] { return tool_once(f, SED, true); }, &peak_big);
        if (const char* keep = getenv("CONVERT_BENCH_KEEP"))
            fs::copy_file(f.dir / "nethack.cnf", keep, fs::copy_options::overwrite_existing);
    }
    {
        Folder f(tmpfs, SMALL_BYTES);
        Launch truth;
        truth.argv = {"/bin/true"};
        start = against(install, f, START_ROUNDS, [&] { return run_measured(truth); }, &peak_small);
    }

    printf("configuration: %zu MiB in tmpfs (%s)\n", BIG_BYTES >> 20, tmpfs.c_str());
    printf("install / dd bs=64K                      %5.2f   (%.3f s, %.3f s; median of %d)\n", dd.ratio,
           dd.install, dd.other, ROUNDS);
    printf("install / LC_ALL=C grep -v -i            %5.2f   (%.3f s, %.3f s)\n", grep.ratio, grep.install,
           grep.other);
    printf("install / LC_ALL=C sed /^ *GRAPHICS/Id   %5.2f   (%.3f s, %.3f s)\n", sed.ratio, sed.install,
           sed.other);
    printf("peak memory, 1 KiB and 64 MiB            %ld KiB, %ld KiB\n", peak_small, peak_big);
    printf("start-up, 1 KiB: install / /bin/true     %5.2f   (%.0f us, %.0f us; median of %d)\n", start.ratio,
           start.install * 1e6, start.other * 1e6, START_ROUNDS);
    if (is_tmpfs(disk)) {
        printf("on disk: %s is tmpfs too, no figure\n", disk.c_str());
    } else {
        Folder f(disk, BIG_BYTES);
        Figures d = against(install, f, ROUNDS, [&] { return tool_once(f, DD_FSYNC); });
        printf("on disk (%s): install / dd conv=fsync   %5.2f   (%.3f s, %.3f s)\n", disk.c_str(), d.ratio,
               d.install, d.other);
    }
    if (argc > 2) printf("INSTALL.COM                              %ju bytes\n", uintmax_t(fs::file_size(argv[2])));
    return 0;
}
