// The game directory as the installer leaves it: the files looked up
// without regard to case, as the installer finds them, and what a
// successful installation must leave there.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "expected_files.h"
#include "support/files.h"

namespace gamedir {

inline bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The entries of dir that equal name ignoring case.
inline std::vector<std::string> entries(const std::string& dir, const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& e : list_dir(dir))
        if (same_ignoring_case(e, name)) found.push_back(e);
    return found;
}

// What the file at path holds, read through a link.  Something that is
// not a regular file (a FIFO, a directory, a dangling link) is never
// opened, and shows as a marker that no file's bytes equal.
inline std::string content_at(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return "<dangling link>";
    if (S_ISFIFO(st.st_mode)) return "<fifo>";
    if (S_ISDIR(st.st_mode)) return "<directory>";
    if (!S_ISREG(st.st_mode)) return "<special file>";
    return read_file(path);
}

// What the one entry of that name holds; nothing when no entry has the
// name, and a marker when two entries answer to it.
inline std::optional<std::string> content(const std::string& dir, const std::string& name) {
    std::vector<std::string> found = entries(dir, name);
    if (found.empty()) return std::nullopt;
    if (found.size() > 1) return "<" + std::to_string(found.size()) + " entries>";
    return content_at(dir + "/" + found[0]);
}

// A file's bytes for a failure message: how many, and how they begin.
inline std::string shown(const std::optional<std::string>& c) {
    if (!c) return "no file";
    std::string s = std::to_string(c->size()) + " bytes \"";
    for (size_t i = 0; i < c->size() && i < 60; ++i) {
        unsigned char b = static_cast<unsigned char>((*c)[i]);
        if (b >= 0x20 && b < 0x7F) {
            s += char(b);
        } else {
            static const char HEX[] = "0123456789ABCDEF";
            s += std::string("\\x") + HEX[b >> 4] + HEX[b & 0xF];
        }
    }
    return s + (c->size() > 60 ? "\"..." : "\"");
}

// The file of that name holds exactly these bytes, or is absent.
inline testing::AssertionResult holds(const std::string& dir, const std::string& name,
                                      const std::optional<std::string>& want) {
    std::optional<std::string> c = content(dir, name);
    if (c == want) return testing::AssertionSuccess();
    return testing::AssertionFailure() << name << " holds " << shown(c) << ", not " << shown(want);
}

// The directory after a successful run: the converted configuration, the
// old one as backup, the launcher, and no temporary left.
inline void expect_installed(const std::string& dir, const std::string& old_config, const std::string& converted) {
    EXPECT_TRUE(holds(dir, "nethack.cnf", converted)) << "the conversion, whole";
    EXPECT_TRUE(holds(dir, "net-cnf.bak", old_config)) << "the old configuration as backup";
    EXPECT_TRUE(holds(dir, "nh.bat", expected::NH_BAT));
    EXPECT_TRUE(holds(dir, "nethack.new", std::nullopt)) << "no temporary left";
    EXPECT_TRUE(holds(dir, "nh.new", std::nullopt)) << "no temporary left";
}

}  // namespace gamedir
