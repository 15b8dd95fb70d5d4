// Runs DOS programs in DOSBox, headless, and reads back what they left:
// files, exit statuses, the text screen and the VGA DAC.  Also runs the
// POSIX build of the installer on the same input, for comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace dos {

// BIOS key words: scan code in the high byte, character in the low byte.
enum Key : uint16_t {
    KEY_Y = 0x1579,          // y
    KEY_CAPITAL_Y = 0x1559,
    KEY_N = 0x316E,          // n
    KEY_A = 0x1E61,          // a
    KEY_Q = 0x1071,          // q
    KEY_ENTER = 0x1C0D,
    KEY_CTRL_C = 0x2E03,
    KEY_F1 = 0x3B00,
    KEY_UP = 0x4800,
    KEY_GREY_UP = 0x48E0,    // the cursor block's Up, as int 16h AH=10h gives it
    KEY_SHIFT_F6 = 0x5900,   // scan code 59h, the code of "Y"
};

// Interrupts whose vectors the tests look at.
enum Vector : uint8_t { VECTOR_CTRL_BREAK = 0x1B, VECTOR_DOS_BREAK = 0x23 };

// Conventional memory left free by Session::hold_memory, in paragraphs:
// 10 KiB, where WAYFARER and PALETTE load and find too little for their
// stack; 12 KiB, where INSTALL, whose image alone is near 10 KiB, loads and
// finds too little for its buffers.
constexpr unsigned PARAGRAPH = 16, PSP_BYTES = 256;
constexpr unsigned TEN_KIB_FREE = 10 * 1024 / PARAGRAPH, TWELVE_KIB_FREE = 12 * 1024 / PARAGRAPH;
// What CANARY says about the memory above the free part.
enum CanaryStatus { CANARY_INTACT = 0, CANARY_MISSING = 1, CANARY_CHAIN_BROKEN = 2, CANARY_WRITTEN = 3 };

// The text screen as SCREEN.COM wrote it.
struct Screen {
    uint8_t ch[25][80];
    uint8_t attr[25][80];
    int row, col;   // the cursor, 1-based
    int mode;       // the BIOS display mode

    // Row r (1-based) as text, trailing blanks removed.
    std::string text(int r) const;
};

// Red, green, blue of the 256 DAC entries, as DAC.COM wrote them.
struct Dac {
    uint8_t rgb[256][3];
};

// The files that take up the room of a FAT image (Session::make_image,
// Session::image_fill_directory).
constexpr char FILLER_FILE[] = "FILLER.BIN";
constexpr char EMPTY_FILLER_PREFIX[] = "EMPTY";

// A date and a time as a directory entry packs them: the years since
// 1980, the month and the day; the hours, the minutes and the seconds
// halved.
constexpr uint16_t dos_date(unsigned year, unsigned month, unsigned day) {
    return uint16_t((year - 1980) << 9 | month << 5 | day);
}
constexpr uint16_t dos_time(unsigned hours, unsigned minutes) { return uint16_t(hours << 11 | minutes << 5); }
// The DOS date and time that Session::image_date_back gives the files:
// 1 January 1990, 12:00.
enum : unsigned { OLD_FILE_YEAR = 1990, OLD_FILE_HOUR = 12 };
constexpr uint16_t OLD_FILE_DATE = dos_date(OLD_FILE_YEAR, 1, 1), OLD_FILE_TIME = dos_time(OLD_FILE_HOUR, 0);

// A root directory entry of a FAT image, as the disk holds it: a file (or
// a directory) whose name, attributes, time, date, first cluster, size or
// bytes differ is not the same entry.
struct ImageEntry {
    uint8_t attributes;
    uint16_t time, date, cluster;
    uint32_t size;
    std::string bytes;   // a file's, read along its cluster chain

    bool operator==(const ImageEntry&) const = default;
};
// Names as "NAME.EXT".
typedef std::map<std::string, ImageEntry> ImageEntries;
std::ostream& operator<<(std::ostream& os, const ImageEntry& e);

// What the helpers SCREEN, DAC and RC.BAT wrote; what names the dump in an
// error.
Screen screen_of(const std::string& dump, const std::string& what);
Dac dac_of(const std::string& dump, const std::string& what);
int rc_of(const std::string& text, const std::string& what);

// Runs a tool of mtools (argv[0] its path), standard output into out
// unless that is empty; its exit status, or -1 when it did not end in time.
int tool(std::vector<std::string> argv, const std::filesystem::path& out = {});

// One DOSBox session.  Its folder holds:
//   c/    mounted as C:, the current directory of the steps: the test's
//         own files and nothing else
//   ctl/  mounted as E:, the batch files, the exit statuses, the dumps
// The programs and the helpers are found through PATH, on drives P: and Q:.
class Session {
public:
    explicit Session(const std::string& name);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- Files in C: ----
    void put(const std::string& name, const std::string& bytes);
    bool has(const std::string& name) const;           // names compared case-blind
    std::string get(const std::string& name) const;
    // Every file in C: (or in a folder of C:), upper-cased, with its bytes.
    std::map<std::string, std::string> files(const std::string& folder = "") const;

    // A 1.44 MB FAT floppy image in ctl/ (mformat), holding these files;
    // the ones named in read_only get the read-only attribute (mattrib +r).
    // With leave_free, a filler file (FILLER_FILE) takes all but that many
    // bytes of the free space.  The steps mount it with mount_image.
    void make_image(const std::string& image, const std::map<std::string, std::string>& contents,
                    const std::vector<std::string>& read_only = {}, long leave_free = -1);
    // Writes the file onto the image, in place of one of that name (mcopy -o).
    void image_put(const std::string& image, const std::string& name, const std::string& bytes);
    // Every file of the image's root directory written again with its
    // bytes, dated OLD_FILE_DATE (mcopy -m): DOSBox dates every file that it
    // writes on an image 0, so a run that writes one afterwards shows in the
    // file's entry.
    void image_date_back(const std::string& image);
    void image_delete(const std::string& image, const std::string& name);             // mdel
    void image_attribute(const std::string& image, const std::string& name, const std::string& change);  // mattrib -r
    void image_mkdir(const std::string& image, const std::string& name);              // mmd
    void image_rmdir(const std::string& image, const std::string& name);              // mrd
    // Empty files (which take no cluster) fill the image's root directory
    // but for leave_free entries: EMPTY0, EMPTY1 and on.
    void image_fill_directory(const std::string& image, int leave_free);
    // Every entry of the image's root directory, read from the image itself.
    ImageEntries image_entries(const std::string& image) const;
    // The bytes of the files in the image's root directory.
    std::map<std::string, std::string> image_files(const std::string& image) const;

    // ---- Steps, in the order given ----
    void command(const std::string& line);               // a batch line as it is
    // A helper program with its arguments in hexadecimal, its standard
    // output into E:\<output> unless that is empty.
    void helper(const std::string& name, const std::vector<unsigned>& args, const std::string& output = "");
    void keys(const std::vector<uint16_t>& keys);      // KEYS: into the BIOS buffer
    // SETUP: the mode (FF keeps it), the attribute under the cursor (-1
    // keeps it), the text page on show.
    void setup(uint8_t mode, int attribute = -1, int page = 0);
    // Runs a program and keeps its exit status under tag.
    void program(const std::string& line, const std::string& tag);
    void screen(const std::string& tag);                  // SCREEN: the text screen
    void dac(const std::string& tag);                     // DAC: the DAC entries
    void vectors(const std::string& tag, std::initializer_list<uint8_t> numbers);   // VECTORS
    // As drive (D: unless said), which becomes current.  Each image of a
    // session takes a drive of its own: D, F to O, R to Y.
    void mount_image(const std::string& image, char drive = 'D');
    // HOLD: from here on, every program runs in this many paragraphs of
    // free memory, with a canary right above them.  CANARY checks the
    // canary and the memory control blocks; its exit status (a
    // CanaryStatus) is kept under tag.
    void hold_memory(unsigned free_paragraphs);
    void check_canary(const std::string& tag);

    // Runs the steps given since the last run, in a DOSBox of its own
    // (the files of C:, E: and the images stay); fails the test when
    // DOSBox does not end in time.
    void run();

    // ---- Results, after run ----
    int rc(const std::string& tag) const;
    Screen screen_dump(const std::string& tag) const;
    Dac dac_dump(const std::string& tag) const;
    std::string output(const std::string& name) const;   // a file in ctl/, as E:\name
    // Every file in a folder of ctl/, upper-cased, with its bytes.
    std::map<std::string, std::string> outputs(const std::string& folder) const;

    const std::filesystem::path& c_dir() const { return c_; }

private:
    void put_on_image(const std::string& image, const std::string& name, const std::string& bytes, bool dated_back);

    std::filesystem::path root_, c_, ctl_;
    std::vector<std::string> steps_;
};

// What the POSIX installer did with the same input: run in a folder of its
// own with these files, keys from a pipe, in a session of its own (no
// controlling terminal, so its screen text goes to standard error).
struct PosixRun {
    int status;
    std::string screen_text;                      // standard error
    std::map<std::string, std::string> files;     // upper-cased names
};
PosixRun run_posix_install(const std::map<std::string, std::string>& files, const std::string& keys);

}  // namespace dos
