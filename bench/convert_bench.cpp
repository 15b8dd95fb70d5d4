// The converter against cat on a 64 MiB configuration of realistic lines,
// in one run, and the installer's peak memory for 1 KiB and for 64 MiB.
//
//   convert_bench INSTALL [MIB]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "measure.h"

namespace fs = std::filesystem;

namespace {

// Lines as a NetHack configuration has them: comments, option lines of
// every form (some with blanks and lower case), paths, a symbol setting
// with its continuation now and then.
std::string make_config(size_t bytes) {
    static const char* OPTS[] = {"time", "showexp", "!autopickup", "color", "number_pad", "!rest_on_space",
                                 "verbose", "confirm", "safe_pet", "silent", "sortpack", "fixinv", "rawio"};
    std::mt19937 rng(7);
    std::string s;
    s.reserve(bytes + 256);
    for (unsigned i = 0; s.size() < bytes; ++i) {
        switch (i % 8) {
        case 0: s += "# Settings kept from the configuration of player " + std::to_string(i); break;
        case 1: case 2:
            s += "OPTIONS=";
            for (int k = 0; k < 4; ++k) s += std::string(k ? "," : "") + OPTS[rng() % 13];
            break;
        case 3: s += "OPTIONS=name:player" + std::to_string(i) + ",fruit:mango,packorder:\")[%?+!=/(*`0_"; break;
        case 4: s += "  options = catname:Tabby" + std::to_string(i) + " , dogname:Rex"; break;
        case 5: s += "HACKDIR=C:\\GAMES\\NETHACK\\LEVEL" + std::to_string(i); break;
        case 6: s += (i % 64 == 6) ? "GRAPHICS=032 179 196 218 191 192 217 197 193 194 \\\r\n 180 195 249" : "#"; break;
        case 7: s += "OPTIONS=monsters:abcdefghijklmnopqrstuvwxyz" ; break;
        }
        s += "\r\n";
    }
    return s;
}

void put(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

Measured install_once(const std::string& install, const fs::path& dir, const fs::path& source) {
    fs::remove(dir / "net-cnf.bak");
    fs::remove(dir / "nh.bat");
    fs::copy_file(source, dir / "nethack.cnf", fs::copy_options::overwrite_existing);
    Launch l;
    l.argv = {install};
    l.cwd = dir;
    l.stdin_path = dir / "keys";
    return run_measured(l);
}

Measured copy_once(const std::vector<std::string>& argv, const fs::path& dir, const fs::path& source,
                   bool to_stdout) {
    fs::remove(dir / "copy.cnf");
    Launch l;
    l.argv = argv;
    l.cwd = dir;
    if (to_stdout) {
        l.stdin_path = source;
        l.stdout_path = dir / "copy.cnf";
    }
    return run_measured(l);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: convert_bench INSTALL [MIB]\n");
        return 2;
    }
    std::string install = fs::absolute(argv[1]);
    size_t mib = argc > 2 ? size_t(atoi(argv[2])) : 64;
    fs::path dir = fs::temp_directory_path() / ("glyphix-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    put(dir / "keys", "y");
    put(dir / "big.src", make_config(mib << 20));
    put(dir / "small.src", make_config(1024));

    const int ROUNDS = 7;
    std::vector<double> t_install, t_cat, t_dd;
    long peak_big = 0;
    for (int r = 0; r < ROUNDS; ++r) {
        Measured m = install_once(install, dir, dir / "big.src");
        if (m.status != 0) {
            fprintf(stderr, "install failed with status %d\n", m.status);
            return 1;
        }
        t_install.push_back(m.seconds);
        peak_big = std::max(peak_big, m.peak_kib);
        t_cat.push_back(copy_once({"cat"}, dir, dir / "big.src", true).seconds);
        t_dd.push_back(copy_once({"dd", "if=big.src", "of=copy.cnf", "bs=64K", "status=none"}, dir, dir / "big.src",
                                 false).seconds);
    }
    long peak_small = 0;
    for (int r = 0; r < ROUNDS; ++r) peak_small = std::max(peak_small, install_once(install, dir, dir / "small.src").peak_kib);

    double ti = median(t_install), tc = median(t_cat), td = median(t_dd);
    printf("configuration            %zu MiB, %zu bytes\n", mib, size_t(fs::file_size(dir / "big.src")));
    printf("install (convert)        %.3f s\n", ti);
    printf("cat > new file           %.3f s   (copy_file_range: the bytes never reach cat)\n", tc);
    printf("dd bs=64K (read, write)  %.3f s\n", td);
    printf("install / cat            %.2f\n", ti / tc);
    printf("install / dd             %.2f\n", ti / td);
    printf("peak memory, 1 KiB       %ld KiB\n", peak_small);
    printf("peak memory, %zu MiB      %ld KiB\n", mib, peak_big);
    fs::remove_all(dir);
    return 0;
}
