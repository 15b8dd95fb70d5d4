// Text files with DOS semantics on POSIX: names without case, read-only
// files also for root, rename that never replaces, the line rules, and
// the error codes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "textfile.h"

inline void PrintTo(IoError e, std::ostream* os) { *os << int(e); }

namespace {

// The files of these tests take the buffer that the build gives a large
// file: small in the build of a few hundred bytes, so that every file
// crosses many refills and flushes.
ReadBuffer<TEXT_BUFFER_SIZE> read_buffer;
WriteBuffer<TEXT_BUFFER_SIZE> write_buffer;

class Files : public testing::Test {
protected:

    // Every line of a file, read as the installer reads it.
    static std::vector<std::string> read_lines(const char* name) {
        static TextFile f(read_buffer);
        text_bind(f, name);
        EXPECT_EQ(text_open_read(f), IO_OK);
        std::vector<std::string> lines;
        static LineView l;
        while (!text_at_end(f)) {
            EXPECT_EQ(text_read_line(f, l), IO_OK);
            lines.emplace_back(reinterpret_cast<const char*>(l.ch), l.len);
        }
        EXPECT_EQ(text_close(f), IO_OK);
        return lines;
    }

    static IoError create_with(const char* name, const std::vector<std::string>& lines) {
        static TextFile f(write_buffer);
        text_bind(f, name);
        IoError e = text_create(f);
        if (e != IO_OK) return e;
        for (const auto& s : lines) {
            e = text_write_line(f, reinterpret_cast<const uint8_t*>(s.data()), uint8_t(s.size()));
            if (e != IO_OK) return e;
        }
        return text_close(f);
    }

    static IoError open_read(const char* name) {
        static TextFile f(read_buffer);
        text_bind(f, name);
        IoError e = text_open_read(f);
        if (e == IO_OK) text_close(f);
        return e;
    }

    static IoError rename_to(const char* from, const char* to) { return sys_rename(from, to); }

    static IoError erase(const char* name) { return sys_delete(name); }

    static EntryKind kind_of(const char* name) {
        Entry e;
        EXPECT_EQ(sys_entry(name, e), IO_OK) << name;
        return e.kind;
    }

    ScratchCwd dir_;
};

// ---- Error codes --------------------------------------------------------

TEST_F(Files, MissingFilesAndPaths) {
    EXPECT_EQ(open_read("missing.cnf"), IO_FILE_NOT_FOUND);
    EXPECT_EQ(open_read("nodir/missing.cnf"), IO_PATH_NOT_FOUND);
    EXPECT_EQ(create_with("nodir/new.cnf", {"x"}), IO_PATH_NOT_FOUND);
    EXPECT_EQ(erase("missing.cnf"), IO_FILE_NOT_FOUND);
    EXPECT_EQ(rename_to("missing.cnf", "other.cnf"), IO_FILE_NOT_FOUND);
}

// Without a write bit a file is read-only, as the DOS attribute is, also
// for root, who may write it all the same: the entry says so.
TEST_F(Files, AFileWithoutWriteBitsIsReadOnlyEvenForRoot) {
    write_file("NH.BAT", "old launcher\r\n");
    chmod("NH.BAT", 0444);
    EXPECT_EQ(kind_of("nh.bat"), EntryKind::ReadOnlyFile);
    EXPECT_EQ(create_with("nh.bat", {"@echo off"}), IO_ACCESS_DENIED);
    EXPECT_EQ(read_file("NH.BAT"), "old launcher\r\n");
    EXPECT_EQ(open_read("nh.bat"), IO_OK) << "read-only is still readable";
    chmod("NH.BAT", 0200);
    EXPECT_EQ(kind_of("nh.bat"), EntryKind::File) << "any write bit makes it writable";
}

// What an entry is, never what a link leads to.
TEST_F(Files, EntriesAreTakenAsThemselves) {
    write_file("target.cnf", "x");
    symlink("target.cnf", "link.cnf");
    symlink("nowhere", "dangling.cnf");
    mkdir("folder", 0755);
    mkfifo("fifo", 0644);
    EXPECT_EQ(kind_of("TARGET.CNF"), EntryKind::File);
    EXPECT_EQ(kind_of("link.cnf"), EntryKind::Link);
    EXPECT_EQ(kind_of("dangling.cnf"), EntryKind::Link);
    EXPECT_EQ(kind_of("folder"), EntryKind::Other);
    EXPECT_EQ(kind_of("fifo"), EntryKind::Other);
    EXPECT_EQ(kind_of("missing"), EntryKind::None);
    Entry e;
    EXPECT_EQ(sys_entry("missing/x", e), IO_OK) << "a missing folder on the way: no entry";
    EXPECT_EQ(e.kind, EntryKind::None);
}

// A file given the storage of one that is only written has no edge to
// gather lines in: it is never opened for reading.
TEST_F(Files, AFileForWritingOnlyIsNotOpenedForReading) {
    write_file("data.cnf", "OPTIONS=time\r\n");
    static TextFile f(write_buffer);
    text_bind(f, "data.cnf");
    EXPECT_EQ(text_open_read(f), IO_ACCESS_DENIED);
    static LineView l;
    EXPECT_EQ(text_read_line(f, l), IO_ACCESS_DENIED);
    EXPECT_EQ(l.len, 0);
    EXPECT_EQ(text_close(f), IO_OK) << "nothing to close";
}

TEST_F(Files, DirectoriesAreNoTextFiles) {
    mkdir("folder", 0755);
    EXPECT_EQ(open_read("folder"), IO_ACCESS_DENIED);
    EXPECT_EQ(create_with("folder", {"x"}), IO_ACCESS_DENIED);
    EXPECT_EQ(erase("folder"), IO_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
}

TEST_F(Files, TooManyOpenFiles) {
    write_file("a.cnf", "x");
    rlimit old;
    getrlimit(RLIMIT_NOFILE, &old);
    int probe = open("/dev/null", O_RDONLY);  // the lowest free descriptor: the limit goes just below it
    close(probe);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(probe);
    setrlimit(RLIMIT_NOFILE, &tight);
    IoError e = open_read("a.cnf");
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(e, IO_TOO_MANY_FILES);
}

// A file size limit stores part of a write and then refuses the rest with
// EFBIG (SIGXFSZ ignored, as the programs ignore it): a full disk.
TEST_F(Files, DiskFullIsAShortWrite) {
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = 10;
    void (*was)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tight);
    static TextFile f(write_buffer);
    text_bind(f, "full.cnf");
    IoError created = text_create(f);
    IoError written = text_write_line(f, reinterpret_cast<const uint8_t*>("more than ten bytes"), 19);
    IoError closed = text_close(f);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, was);
    ASSERT_EQ(created, IO_OK);
    EXPECT_EQ(written, IO_OK) << "still buffered";
    EXPECT_EQ(closed, IO_DISK_FULL);
    EXPECT_EQ(read_file("full.cnf"), "more than ") << "what was stored stays";
}

// ---- Rename ---------------------------------------------------------------

TEST_F(Files, RenameNeverReplaces) {
    write_file("nethack.cnf", "new\r\n");
    write_file("net-cnf.bak", "old\r\n");
    EXPECT_EQ(rename_to("nethack.cnf", "net-cnf.bak"), IO_ACCESS_DENIED);
    EXPECT_EQ(read_file("nethack.cnf"), "new\r\n");
    EXPECT_EQ(read_file("net-cnf.bak"), "old\r\n");
}

TEST_F(Files, RenameFailsWhenTheNewNameExistsInAnotherCase) {
    write_file("nethack.cnf", "new\r\n");
    write_file("NET-CNF.BAK", "old\r\n");
    EXPECT_EQ(rename_to("nethack.cnf", "net-cnf.bak"), IO_ACCESS_DENIED);
    EXPECT_EQ(list_dir("."), (std::vector<std::string>{"NET-CNF.BAK", "nethack.cnf"}));
}

// ---- Names without case -------------------------------------------------

TEST_F(Files, NamesAreFoundInAnyCase) {
    write_file("NETHACK.CNF", "upper\r\n");
    EXPECT_EQ(read_lines("nethack.cnf"), std::vector<std::string>{"upper"});
}

TEST_F(Files, TheExactNameWins) {
    write_file("NETHACK.CNF", "upper\r\n");
    write_file("nethack.cnf", "lower\r\n");
    EXPECT_EQ(read_lines("nethack.cnf"), std::vector<std::string>{"lower"});
}

TEST_F(Files, TwoOtherCasesAndNoExactNameFindNothing) {
    write_file("NETHACK.CNF", "upper\r\n");
    write_file("NetHack.cnf", "mixed\r\n");
    EXPECT_EQ(open_read("nethack.cnf"), IO_FILE_NOT_FOUND);
}

// Nothing is ever written into a file that exists, or through a link.
TEST_F(Files, CreateNeverOpensAnExistingEntry) {
    write_file("NH.BAT", "old launcher\r\n");
    write_file("../outside-" + std::to_string(getpid()), "outside\r\n");
    symlink(("../outside-" + std::to_string(getpid())).c_str(), "link.bat");
    symlink("../nowhere", "dangling.bat");
    mkfifo("fifo.bat", 0644);
    for (const char* name : {"nh.bat", "link.bat", "dangling.bat", "fifo.bat"})
        EXPECT_EQ(create_with(name, {"pause"}), IO_ACCESS_DENIED) << name;
    EXPECT_EQ(read_file("NH.BAT"), "old launcher\r\n");
    EXPECT_EQ(read_file("../outside-" + std::to_string(getpid())), "outside\r\n");
    EXPECT_FALSE(file_exists("../nowhere"));
    std::remove(("../outside-" + std::to_string(getpid())).c_str());
}

TEST_F(Files, DeleteRemovesALinkNotWhatItLeadsTo) {
    write_file("target.cnf", "kept\r\n");
    symlink("target.cnf", "nh.bat");
    mkfifo("fifo.bat", 0644);
    EXPECT_EQ(erase("nh.bat"), IO_OK);
    EXPECT_EQ(read_file("target.cnf"), "kept\r\n");
    EXPECT_EQ(erase("fifo.bat"), IO_ACCESS_DENIED) << "only files and links are deleted";
    EXPECT_EQ(list_dir("."), (std::vector<std::string>{"fifo.bat", "target.cnf"}));
}

TEST_F(Files, DeleteFindsTheFileInAnyCase) {
    write_file("NET-CNF.BAK", "x");
    EXPECT_EQ(erase("net-cnf.bak"), IO_OK);
    EXPECT_TRUE(list_dir(".").empty());
}

TEST_F(Files, AFileMadeAgainKeepsTheCaseItWasFoundIn) {
    write_file("NETHACK.CNF", "old\r\n");
    ASSERT_EQ(rename_to("nethack.cnf", "net-cnf.bak"), IO_OK);
    ASSERT_EQ(create_with("nethack.cnf", {"new"}), IO_OK);
    EXPECT_EQ(list_dir("."), (std::vector<std::string>{"NETHACK.CNF", "net-cnf.bak"}));
}

TEST_F(Files, ANewFileTakesTheNameAsGiven) {
    ASSERT_EQ(create_with("nh.bat", {"pause"}), IO_OK);
    EXPECT_EQ(list_dir("."), std::vector<std::string>{"nh.bat"});
}

// The names that no entry answers to are made in the case of the first
// name found: the configuration, or where it is missing the backup.
TEST_F(Files, NewNamesTakeTheCaseOfTheFirstNameFound) {
    struct Case {
        std::vector<std::string> present;
        std::vector<std::string> after;
    };
    const Case CASES[] = {
        {{"NETHACK.CNF"}, {"NETHACK.CNF", "NH.BAT"}},
        {{"nethack.cnf"}, {"nethack.cnf", "nh.bat"}},
        {{"Nethack.cnf"}, {"Nethack.cnf", "nh.bat"}},
        {{"NETHACK.CNf"}, {"NETHACK.CNf", "nh.bat"}},
        {{"NET-CNF.BAK"}, {"NET-CNF.BAK", "NH.BAT"}},
        {{"NETHACK.CNF", "net-cnf.bak"}, {"NETHACK.CNF", "NH.BAT", "net-cnf.bak"}},
        {{"nethack.cnf", "NET-CNF.BAK"}, {"NET-CNF.BAK", "nethack.cnf", "nh.bat"}},
        {{}, {"nh.bat"}},
    };
    static const char* const NAMES[] = {"nethack.cnf", "net-cnf.bak", "nh.bat"};
    for (const Case& c : CASES) {
        ScratchCwd dir;
        std::string shown;
        for (const std::string& name : c.present) {
            write_file(name, "x");
            shown += name + " ";
        }
        SCOPED_TRACE(shown);
        ASSERT_EQ(sys_resolve(NAMES, 3), IO_OK);
        ASSERT_EQ(create_with("nh.bat", {"pause"}), IO_OK);
        EXPECT_EQ(list_dir("."), c.after);
    }
}

// A lookup before the names are settled may be out of date by then: they
// are all looked up again, and a second spelling that appeared in between
// is seen.
TEST_F(Files, SettlingTheNamesLooksUpEveryNameAgain) {
    write_file("NET-CNF.BAK", "backup\r\n");
    ASSERT_EQ(kind_of("net-cnf.bak"), EntryKind::File) << "looked up: the one entry NET-CNF.BAK";
    write_file("net-cnf.bak", "another\r\n");
    static const char* const NAMES[] = {"nethack.cnf", "net-cnf.bak"};
    EXPECT_EQ(sys_resolve(NAMES, 2), IO_NAME_CLASH);
}

// ---- Lines across the buffer --------------------------------------------

TEST_F(Files, LineEndsSplitAcrossBufferRefills) {
    // A CR as the last byte of one buffer, its LF the first of the next;
    // and a long line that starts in one buffer and ends in the next.
    std::string first(TEXT_BUFFER_SIZE - 1, 'a');
    const size_t b_len = TEXT_BUFFER_SIZE - 103;
    std::string data = first.substr(0, 100) + "\r\n" + std::string(b_len, 'b') + "\r\n" +
                       std::string(300, 'c') + "\r\nd\r\n";
    ASSERT_EQ(data[TEXT_BUFFER_SIZE - 1], '\r');
    ASSERT_EQ(data[TEXT_BUFFER_SIZE], '\n');
    write_file("big.cnf", data);
    std::vector<std::string> lines = read_lines("big.cnf");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::string(100, 'a'));
    EXPECT_EQ(lines[1], std::string(std::min<size_t>(b_len, TEXT_LINE_MAX), 'b')) << "cut to 255 bytes";
    EXPECT_EQ(lines[2], std::string(255, 'c'));
    EXPECT_EQ(lines[3], "d") << "no empty line from the split CR LF";
}

TEST_F(Files, CtrlZEndsTheInputForGood) {
    write_file("z.cnf", std::string("a\r\n\x1a") + "b\r\n");
    static TextFile f(read_buffer);
    text_bind(f, "z.cnf");
    ASSERT_EQ(text_open_read(f), IO_OK);
    static LineView l;
    ASSERT_FALSE(text_at_end(f));
    ASSERT_EQ(text_read_line(f, l), IO_OK);
    EXPECT_TRUE(text_at_end(f));
    EXPECT_TRUE(text_at_end(f)) << "asking again does not move past the Ctrl-Z";
    text_close(f);
}

TEST_F(Files, ManyLinesWrittenThroughTheBuffer) {
    std::vector<std::string> lines;
    std::string expect;
    for (int i = 0; i < 5000; ++i) {
        lines.push_back("OPTIONS=line" + std::to_string(i) + std::string(size_t(i % 200), '.'));
        expect += lines.back() + "\r\n";
    }
    ASSERT_EQ(create_with("out.cnf", lines), IO_OK);
    EXPECT_EQ(read_file("out.cnf"), expect) << "CR LF after each line, and no Ctrl-Z at the end";
}

}  // namespace
