// Fuzzes the configuration converter against a plain reference of the
// conversion.  For any old NETHACK.CNF the new one equals the reference's
// byte for byte, the backup is the old file, the launcher is written, no
// other file exists and no file stays open; and a second run on what the
// first left converts the new file as the reference does and keeps the
// backup, the original.  The files live in memory (memory_sysfile.cpp in place
// of the POSIX file calls); the text-file layer and the installer are the
// real ones.
#include <cstdint>
#include <string>

#include "install.h"
#include "memory_files.h"
#include "reference_conversion.h"

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string old_cnf(reinterpret_cast<const char*>(data), size);
    memory_files::clear();
    memory_files::directory()["nethack.cnf"] = old_cnf;

    UPDATECNF();
    WRITEBAT();

    const auto& dir = memory_files::directory();
    const std::string converted = reference::converted(old_cnf);
    require(dir.size() == 3 && memory_files::open_handles() == 0);
    require(dir.count("nh.bat") == 1);
    require(dir.count("net-cnf.bak") == 1 && dir.at("net-cnf.bak") == old_cnf);
    require(dir.count("nethack.cnf") == 1 && dir.at("nethack.cnf") == converted);

    // A second run finds the configuration converted: it converts it again
    // and keeps the backup, the original, as it is.
    UPDATECNF();
    WRITEBAT();
    require(dir.size() == 3 && memory_files::open_handles() == 0);
    require(dir.count("net-cnf.bak") == 1 && dir.at("net-cnf.bak") == old_cnf);
    require(dir.count("nethack.cnf") == 1 && dir.at("nethack.cnf") == reference::converted(converted));
    return 0;
}
