// Scratch directories and whole-file reads and writes for the tests.
#pragma once

#include <string>
#include <vector>

// A fresh directory under $TMPDIR, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A fresh scratch directory that is the current directory for the
// object's life; the one before is current again after it.
class ScratchCwd : public TempDir {
public:
    ScratchCwd();
    ~ScratchCwd();

private:
    std::string old_;
};

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& path);
