// Fuzzes the configuration converter on real files.  For any old
// NETHACK.CNF: no crash; the new one ends with the 202 symbol bytes; every
// line it holds is at most 255 bytes and ends in CR LF; the backup is the
// old file, byte for byte.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "expected_files.h"
#include "install.h"

namespace {

void write_all(const char* name, const uint8_t* data, size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

std::string read_all(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void require(bool ok) {
    if (!ok) __builtin_trap();
}

// The converter works in the current directory; the fuzzer's own files
// (corpus, crash reports) stay in the directory it was started in.
char scratch[] = "/tmp/glyphix-fuzz-XXXXXX";

void remove_scratch() {
    for (const char* name : {"nethack.cnf", "net-cnf.bak"}) unlink((std::string(scratch) + "/" + name).c_str());
    rmdir(scratch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool made = mkdtemp(scratch) != nullptr && atexit(remove_scratch) == 0;
    require(made);
    int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    require(home >= 0 && chdir(scratch) == 0);
    write_all("nethack.cnf", data, size);

    UPDATECNF();

    const std::string old_cnf(reinterpret_cast<const char*>(data), size);
    const std::string backup = read_all("net-cnf.bak");
    const std::string out = read_all("nethack.cnf");
    require(backup == old_cnf);
    const std::string& symbols = expected::SYMBOL_LINES;
    require(out.size() >= symbols.size() && out.compare(out.size() - symbols.size(), symbols.size(), symbols) == 0);
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find("\r\n", start);
        require(end != std::string::npos);
        require(end - start <= 255);
        require(out.find_first_of("\r\n", start) == end);
        start = end + 2;
    }
    require(fchdir(home) == 0);
    close(home);
    return 0;
}
