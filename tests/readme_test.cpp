// The figures that the README gives of the build, against the build: the
// sizes of the DOS programs, in the table of sizes and in the table of the
// benchmarks.  The build changes them; this test says when the README has
// not followed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "support/files.h"

namespace {

const char* const COM_FILES[] = {"INSTALL.COM", "WAYFARER.COM", "PALETTE.COM"};

// Every table row that gives a .COM file's size: "| `NAME.COM` | 7968 |"
// in the table of sizes, "| `NAME.COM` | 7968 B |" among the benchmarks.
struct SizeRow {
    std::string file;
    uintmax_t bytes;
    size_t line;
};

std::vector<SizeRow> size_rows(const std::string& readme) {
    std::vector<SizeRow> rows;
    const std::regex row("^\\| `([A-Z]+\\.COM)` \\| ([0-9]+)( B)? \\|");
    size_t line = 1;
    for (size_t start = 0; start < readme.size(); ++line) {
        size_t end = readme.find('\n', start);
        if (end == std::string::npos) end = readme.size();
        std::smatch m;
        std::string text = readme.substr(start, end - start);
        if (std::regex_search(text, m, row)) rows.push_back({m[1], std::stoull(m[2]), line});
        start = end + 1;
    }
    return rows;
}

TEST(ReadmeFigures, TheSizesOfTheDosProgramsAreThoseOfTheBuild) {
    std::vector<SizeRow> rows = size_rows(read_file(README_SOURCE));
    std::map<std::string, int> rows_of;
    for (const SizeRow& r : rows) {
        ++rows_of[r.file];
        uintmax_t built = std::filesystem::file_size(std::string(DIST_DIR) + "/" + r.file);
        EXPECT_EQ(r.bytes, built) << "README.md line " << r.line << " gives " << r.file << " as " << r.bytes
                                  << " bytes; the build makes " << built;
    }
    for (const char* file : COM_FILES) EXPECT_GE(rows_of[file], 1) << file << " has no size in the README";
    EXPECT_EQ(rows_of["INSTALL.COM"], 2) << "INSTALL.COM is in the table of sizes and among the benchmarks";
}

}  // namespace
