// The game directory as the installer leaves it: the files looked up
// without regard to case, as the installer finds them, and what a
// successful installation must leave there.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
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

// A file's bytes as an entry shows them: how many, a hash of all, and how
// they begin, so that a difference shows without a page of bytes.
inline std::string bytes_seen(const std::string& bytes) {
    std::string shown = bytes.substr(0, 40);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '.';
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes)) +
           ", \"" + shown + "\"";
}

// Every entry of a directory: its name, kind, inode, mode, owner, and its
// bytes or where it links to.  Not the number of links: a hard link in the
// game directory that is removed as an entry changes that of a file
// outside.
inline std::vector<std::string> snapshot(const std::string& dir) {
    std::vector<std::string> seen;
    for (const std::string& name : list_dir(dir)) {
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        std::string e = name + " inode " + std::to_string(st.st_ino) + " mode " + std::to_string(st.st_mode) +
                        " owner " + std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " ";
        if (S_ISREG(st.st_mode)) {
            e += bytes_seen(read_file(path));
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t n = readlink(path.c_str(), target, sizeof target);
            e += "link to " + std::string(target, n > 0 ? size_t(n) : 0);
        }
        seen.push_back(e);
    }
    return seen;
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
// old one as backup, the launcher, and none of the transaction's own names
// left.
inline void expect_installed(const std::string& dir, const std::string& old_config, const std::string& converted) {
    EXPECT_TRUE(holds(dir, "nethack.cnf", converted)) << "the conversion, whole";
    EXPECT_TRUE(holds(dir, "net-cnf.bak", old_config)) << "the old configuration as backup";
    EXPECT_TRUE(holds(dir, "nh.bat", expected::NH_BAT));
    for (const char* temporary : {"nethack.new", "nh.new", "net-cnf.old", "nh.old", "install.swp"})
        EXPECT_TRUE(holds(dir, temporary, std::nullopt)) << "no temporary left: " << temporary;
}

}  // namespace gamedir
