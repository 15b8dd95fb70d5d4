// MASSAGE and IOEXIST: the normalised line and the file probe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "install.h"
#include "support/files.h"

namespace {

Line make_line(const std::string& s) {
    Line l{};
    l.len = uint8_t(s.size());
    for (size_t i = 0; i < s.size(); ++i) l.ch[i] = uint8_t(s[i]);
    return l;
}

std::string text_of(const Line& l) { return std::string(reinterpret_cast<const char*>(l.ch), l.len); }

struct MassageCase {
    std::string in, out;
};

void PrintTo(const MassageCase& c, std::ostream* os) { *os << '"' << c.in << '"'; }

class Massage : public testing::TestWithParam<MassageCase> {};

TEST_P(Massage, UpperCasesAndDropsBlanks) {
    Line l = make_line(GetParam().in);
    MASSAGE(l);
    EXPECT_EQ(text_of(l), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Massage,
    testing::Values(MassageCase{"options = IBMgraphics, rawio", "OPTIONS=IBMGRAPHICS,RAWIO"},
                    MassageCase{"   # note", "#NOTE"},
                    MassageCase{"", ""},
                    MassageCase{"     ", ""},
                    MassageCase{"OPTIONS=rawio   ", "OPTIONS=RAWIO"},
                    MassageCase{"GRAPHICS=1 \\   ", "GRAPHICS=1\\"},
                    MassageCase{"OPTIONS=\trawio", "OPTIONS=\tRAWIO"},
                    MassageCase{"options=objects:\x0b\x18\xad\xe7", "OPTIONS=OBJECTS:\x0b\x18\xad\xe7"},
                    MassageCase{"\x84\x94\x81 \xe1 z{}", "\x84\x94\x81\xe1Z{}"},
                    MassageCase{std::string(255, ' '), ""},
                    MassageCase{std::string(255, 'a'), std::string(255, 'A')}));

TEST(Massage, ReadsNothingBeyondTheLine) {
    Line l = make_line("a b");
    l.ch[3] = 'x';   // stale bytes after the line's length
    l.ch[4] = ' ';
    MASSAGE(l);
    EXPECT_EQ(text_of(l), "AB");
    EXPECT_EQ(l.ch[3], 'x');
    EXPECT_EQ(l.ch[4], ' ');
}

class Ioexist : public testing::Test {
protected:
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
    }
    void TearDown() override { std::filesystem::current_path(old_); }

    static int open_fds() {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++n;
        return n;
    }

    TempDir dir_;
    std::filesystem::path old_;
};

TEST_F(Ioexist, TellsWhatCanBeOpenedForReading) {
    write_file("data.cnf", "OPTIONS=time\r\n");
    write_file("empty.cnf", "");
    mkdir("folder", 0755);
    EXPECT_TRUE(IOEXIST("data.cnf"));
    EXPECT_TRUE(IOEXIST("empty.cnf"));
    EXPECT_FALSE(IOEXIST("missing.cnf"));
    EXPECT_FALSE(IOEXIST("folder"));
    EXPECT_FALSE(IOEXIST("no-such-dir/data.cnf"));
}

TEST_F(Ioexist, FindsANameInAnotherCase) {
    write_file("NETHACK.CNF", "x");
    EXPECT_TRUE(IOEXIST("nethack.cnf"));
}

TEST_F(Ioexist, LeavesTheFileAsItWasAndClosed) {
    write_file("data.cnf", "abc\r\n");
    struct stat before;
    stat("data.cnf", &before);
    int fds = open_fds();
    EXPECT_TRUE(IOEXIST("data.cnf"));
    EXPECT_TRUE(IOEXIST("data.cnf")) << "a second call gives the same answer";
    EXPECT_EQ(open_fds(), fds) << "the probe closes what it opened";
    struct stat after;
    stat("data.cnf", &after);
    EXPECT_EQ(read_file("data.cnf"), "abc\r\n");
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

}  // namespace
