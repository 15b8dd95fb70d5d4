// INSTALL: adapts a NetHack 3.1 directory to the Glyphix character set.
// It keeps NETHACK.CNF as NET-CNF.BAK, writes a new NETHACK.CNF without the
// old display-symbol settings, with rawio, bios and IBMgraphics on and the
// Glyphix symbol lines at the end, and writes the launcher NH.BAT.  Here
// are the dialogue, the files and the lines appended; what becomes of
// each line of the old configuration is the converter's (convert.h, and
// its pre-filter in prefilter.h).
//
// Nothing here returns an error: every file operation is tested at once,
// and a failure stops the program with "Runtime error NNN at SSSS:OOOO."
// on standard output and the error code as exit status.
//
// The installation is one transaction (replace.h): a run that fails
// changes nothing, and a run cut short is taken back, or finished, by the
// next.  The new NETHACK.CNF and NH.BAT are written in full under names of
// their own (NETHACK.NEW, NH.NEW) and reach the disk before anything old
// is touched.  Then, with breaks held off, the swap renames what the run
// changes, in this order, and only then deletes what it moved aside:
//   NET-CNF.BAK to NET-CNF.OLD   the older backup out of the way, or
//   NETHACK.CNF to NETHACK.OLD   a converted configuration out of the way,
//                                the backup kept
//   NETHACK.CNF to NET-CNF.BAK   the original is now the backup
//   NETHACK.NEW to NETHACK.CNF   the new configuration in its place
//   NH.BAT      to NH.OLD        the old launcher out of the way
//   NH.NEW      to NH.BAT
// INSTALL.SWP exists from just before the first rename to the end: the
// next run that finds it takes the renames back, or finishes the deletes
// after the last rename, the commit.
//
// The original configuration is never lost, whatever sequence of runs
// comes: a configuration that holds one of the Glyphix symbol lines, whole,
// was written by an earlier run, and where a backup is there it keeps it;
// any other is the original, and becomes the backup.  A file that the run
// would write again as it is (a second run with no edit between) is not
// touched at all.  At every moment the original is whole under
// NETHACK.CNF or NET-CNF.BAK, or under a name the next run puts back.  A
// name that stands for more than one file, or two names that are one file
// (a link), stop the run before it writes anything: the first before the
// recovery of a swap cut short, the second after it, which alone may
// leave a name twice.
#include "install.h"

#include "console.h"
#include "convert.h"
#include "letters.h"
#include "program.h"
#include "replace.h"
#include "scan.h"
#include "symbols.h"
#include "sysfile.h"
#include "textfile.h"
#include "tuning.h"

// ---- The run-time error stop and the orderly end ----------------------

namespace {

constexpr uint16_t THIS_SOURCE = SOURCE_INSTALL;

enum : uint8_t {
    EXIT_DONE = 0,
    EXIT_NO_CONFIG = 1,
};

void put_hex4(uint8_t* at, uint16_t v) {
    static const char HEX[] = "0123456789ABCDEF";
    for (int i = 3; i >= 0; --i, v >>= 4) at[i] = uint8_t(HEX[v & 0xF]);
}

}  // namespace

// The message goes out only when the run's changes are taken back and the
// signals are let in again: an ending signal then still ends a program
// whose standard output nobody reads.
void RUNERROR(uint8_t code, uint32_t site) {
    replace_abort();
    uint8_t msg[] = "Runtime error NNN at SSSS:OOOO.\r\n";
    msg[14] = uint8_t('0' + code / 100);
    msg[15] = uint8_t('0' + code / 10 % 10);
    msg[16] = uint8_t('0' + code % 10);
    put_hex4(msg + 21, uint16_t(site >> 16));
    put_hex4(msg + 26, uint16_t(site));
    stdout_write(msg, sizeof msg - 1);
    program_exit(code);
}

namespace {

// ---- Working storage --------------------------------------------------

const char NETHACK_CNF[] = "nethack.cnf";
const char NET_CNF_BAK[] = "net-cnf.bak";
const char NH_BAT[] = "nh.bat";
// The transaction's own names: the new files while they are written, the
// old files that they replace while the swap goes on, and its marker.
const char NETHACK_NEW[] = "nethack.new";
const char NH_NEW[] = "nh.new";
const char NET_CNF_OLD[] = "net-cnf.old";
const char NETHACK_OLD[] = "nethack.old";
const char NH_OLD[] = "nh.old";
const char SWAP_UNDER_WAY[] = "install.swp";

// The configuration first: the names the installer makes take its case,
// or where it is missing that of the backup.
enum Name : uint8_t {
    CONFIG, BACKUP, LAUNCHER, NEW_CONFIG, NEW_LAUNCHER, OLD_BACKUP, OLD_CONFIG, OLD_LAUNCHER, MARKER
};
const char* const NAMES[] = {NETHACK_CNF, NET_CNF_BAK, NH_BAT, NETHACK_NEW, NH_NEW,
                             NET_CNF_OLD, NETHACK_OLD, NH_OLD, SWAP_UNDER_WAY};

// Every step of every plan, in the order in which they are made.
enum Step : uint8_t {
    BACKUP_ASIDE, LAUNCHER_ASIDE, NEW_LAUNCHER_IN, CONFIG_ASIDE, CONFIG_TO_BACKUP, NEW_CONFIG_IN
};
constexpr Swap SWAP[] = {
    {BACKUP, OLD_BACKUP, true, true},
    {LAUNCHER, OLD_LAUNCHER, true, true},
    {NEW_LAUNCHER, LAUNCHER, false, false},
    {CONFIG, OLD_CONFIG, true, false},
    {CONFIG, BACKUP, false, false},
    {NEW_CONFIG, CONFIG, false, false},
};

// What the run changes.  A new configuration comes with a new launcher.
constexpr Steps LAUNCHER_STEPS = Steps(step_bit(LAUNCHER_ASIDE) | step_bit(NEW_LAUNCHER_IN));
constexpr Plan PLANS[] = {
    // An original configuration becomes the backup, and an older backup
    // goes; so does a converted one without a backup, which has no older
    // original to keep.
    {Steps(step_bit(BACKUP_ASIDE) | LAUNCHER_STEPS | step_bit(CONFIG_TO_BACKUP) | step_bit(NEW_CONFIG_IN)), 0},
    // A configuration converted before: the backup beside it stays.
    {Steps(LAUNCHER_STEPS | step_bit(CONFIG_ASIDE) | step_bit(NEW_CONFIG_IN)), name_bit(BACKUP)},
    // A configuration that converts to its own bytes stays, and so does
    // its backup: only NH.BAT is written, where it is not the launcher.
    {LAUNCHER_STEPS, Names(name_bit(CONFIG) | name_bit(BACKUP))},
};
enum PlanName : uint8_t { ORIGINAL, CONVERTED, LAUNCHER_ONLY };
// Both files as they must be: the swap has nothing to do.
constexpr Plan NOTHING = {0, 0};
constexpr unsigned ALL_POINTS = count_swap_points(SWAP, PLANS, RENAMES_CUT_IN_TWO);
constexpr SwapLooks<ALL_POINTS> LOOKS = swap_looks<ALL_POINTS>(SWAP, PLANS, RENAMES_CUT_IN_TWO);
static_assert(LOOKS.consistent, "no two points of the plans that look alike need different actions");
constexpr SwapTable<LOOKS.n> LOOK_TABLE = swap_table<LOOKS.n>(LOOKS);
constexpr Names moved_names() {
    Names n = 0;
    for (Swap s : SWAP) n = Names(n | name_bit(s.from) | name_bit(s.to));
    return n;
}
static_assert(uint8_t(MARKER) == SWAPPED_NAMES && sizeof NAMES / sizeof NAMES[0] == MARKER + 1u &&
                  moved_names() == Names(~0u),
              "every name but the marker, the last, is one that a swap moves, with its bit");
const Transaction INSTALLATION = {NAMES, sizeof NAMES / sizeof NAMES[0], SWAP, sizeof SWAP / sizeof SWAP[0],
                                  Names(name_bit(NEW_CONFIG) | name_bit(NEW_LAUNCHER)), LOOK_TABLE.look, LOOKS.n};

uint8_t C;              // the answer, upper-cased
LineView T;             // the line as read: what is written
LineWithRoom S;         // its normalised copy: what the rules read
Conversion conversion;  // what the lines so far leave: the option flags and the continuation
PlanName configuration; // what becomes of NETHACK.CNF, as UPDATECNF found it

// The configuration files take the platform's large buffer.
ReadBuffer<TEXT_BUFFER_SIZE> OLD_CONFIG_BUFFER;
WriteBuffer<TEXT_BUFFER_SIZE> NEW_CONFIG_BUFFER;
TextFile F(OLD_CONFIG_BUFFER);  // the old configuration
TextFile G(NEW_CONFIG_BUFFER);  // the new configuration

// ---- The launcher ------------------------------------------------------

// NH.BAT: five lines, each ended by CR LF, 73 bytes.
const char LAUNCHER_TEXT[] =
    "@echo off\r\n"
    "fnload\r\n"
    "nethack %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n"
    "pause\r\n"
    "mode co80\r\n";
constexpr uint8_t LAUNCHER_BYTES = sizeof LAUNCHER_TEXT - 1;
static_assert(LAUNCHER_BYTES == 73, "NH.BAT is 73 bytes");
// Written as one line, whose own line end is the last CR LF.
constexpr uint8_t LAUNCHER_AS_LINE = LAUNCHER_BYTES - 2;

}  // namespace

// ---- The procedures ----------------------------------------------------

// The parameter S hides the global S: MASSAGE works on the line it is given.
void MASSAGE(Line& S) { normalise(S); }

// The parameter S, a file name, hides the global line S.
bool IOEXIST(const char* S) {
    IoError e = sys_probe(S);
    if (e >= IO_DEVICE_ERROR) RUNERROR(e, SITE);
    return e == IO_OK;
}

namespace {

// Whether the backup that stands beside the configuration is a file that
// a run may keep: a file, or a link to one.  Any other entry of that name
// is no backup, and the swap refuses to replace it.
bool backup_beside() {
    EntryKind kind;
    replace_look(BACKUP, kind);
    return kind == EntryKind::File || kind == EntryKind::ReadOnlyFile || kind == EntryKind::Link;
}

// What becomes of NETHACK.CNF, from what its conversion showed: one
// converted before keeps the backup beside it, which holds the original,
// and stays as it is where it converts to its own bytes; any other is the
// original, or has no older original to keep.
PlanName configuration_plan(bool same, bool backed) {
    if (!conversion.CONVERTED || !backed) return ORIGINAL;
    return same ? LAUNCHER_ONLY : CONVERTED;
}

// The lines that F's buffer holds whole from the next one on, each as a
// text file writes them, converted where they lie, up to the first line
// that is not one of them.  The copied ones go on to G as they were read,
// in runs between the dropped ones.  Line for line this is UPDATECNF's
// loop (such a line reads as its bytes, and writes as them), in fewer
// steps.  False where the next line is not one: UPDATECNF then reads it.
bool convert_buffered() {
    WrittenLines lines;
    text_written_lines(F, lines);
    const uint8_t* const first = lines.next;
    const uint8_t* run = first;  // the first copied line not yet passed on
    for (LineView line; text_next_written_line(lines, line);) {
        if (CONVERTLINE(conversion, line, S)) continue;
        CHECK(text_pass_on(F, G, uint32_t(line.ch - run)));
        text_skip(F, uint32_t(lines.next - line.ch));
        run = lines.next;
    }
    CHECK(text_pass_on(F, G, uint32_t(lines.next - run)));
    return lines.next != first;
}

}  // namespace

void UPDATECNF() {
    replace_begin(INSTALLATION);
    if (!IOEXIST(NETHACK_CNF)) {
        write_line("Error: Can't find NETHACK.CNF.");
        write_line("       Make sure that you have a NETHACK.CNF file");
        write_line("       and the install program is being run from");
        write_line("       the NetHack directory.");
        program_exit(EXIT_NO_CONFIG);
    }
    write_line("Saving NETHACK.CNF to NET-CNF.BAK");
    text_bind(F, NETHACK_CNF);
    CHECK(text_open_read(F));
    replace_look_open(CONFIG, F.handle);
    replace_create(G, NEW_CONFIG);
    conversion = NEW_CONVERSION;
    write_line("Scanning nethack.cnf file...");
    while (!text_at_end(F)) {
        // A file that has shown a line of another kind (Unix line ends)
        // takes the way line by line.
        if (SPEED_PATHS && F.as_written && convert_buffered()) continue;
        CHECK(text_read_line(F, T));
        if (CONVERTLINE(conversion, T, S)) CHECK(text_write_line(G, T));
    }
    // A statement that the copied lines leave open would run on into the
    // lines appended: an empty line ends it.
    if (conversion.OPEN) CHECK(text_write_line(G, ""));
    if (!conversion.RAWIO) CHECK(text_write_line(G, "OPTIONS=rawio"));
    if (!conversion.BIOS) CHECK(text_write_line(G, "OPTIONS=bios"));
    if (!conversion.IBM) CHECK(text_write_line(G, "OPTIONS=IBMgraphics"));
    CHECK(text_write_line(G, GRAPHICS_LINE));
    CHECK(text_write_line(G, MONSTERS_LINE));
    CHECK(text_write_line(G, OBJECTS_LINE));
    // The new file is the runner's alone while it is written; whole, it
    // gets the old one's rights.
    CHECK(text_flush(G));
    CHECK(text_copy_access(G, F));
    const bool same = copies_itself(conversion) && text_read_as_written(F);
    CHECK(text_close(F));
    CHECK(text_close(G));
    configuration = configuration_plan(same, backup_beside());
    write_line("Done converting NETHACK.CNF file.");
    if (configuration != ORIGINAL) write_line("NET-CNF.BAK kept: NETHACK.CNF was converted before.");
}

namespace {

// Whether NH.BAT holds the launcher already, byte for byte: then it stays
// as it is.  A name that cannot be read as a file is not the launcher, and
// the swap decides what becomes of it.  A read gives what the file holds,
// up to the size asked, so a read of more than the launcher that gives
// its bytes has read the whole file.
bool launcher_in_place(uint8_t* buf, uint32_t size) {
    static_assert(LAUNCHER_BYTES < TEXT_LINE_MAX, "the buffer holds more than the launcher");
    FileHandle h;
    IoError e = sys_open_read(NH_BAT, h);
    if (e >= IO_DEVICE_ERROR) RUNERROR(e, SITE);
    if (e != IO_OK) {
        EntryKind kind;
        replace_look(LAUNCHER, kind);
        return false;
    }
    replace_look_open(LAUNCHER, h);
    uint32_t got = 0;
    e = sys_read(h, buf, size, got);
    sys_close(h);
    if (e != IO_OK) RUNERROR(e, SITE);
    return got == LAUNCHER_BYTES && __builtin_memcmp(buf, LAUNCHER_TEXT, LAUNCHER_BYTES) == 0;
}

}  // namespace

// F is WRITEBAT's own file and hides the converter's F.  NH.BAT's 73
// bytes fit in the smallest buffer, one line and its CR LF: they go to
// the disk in one write, at the close.  The same buffer first holds what
// an NH.BAT already there holds.
void WRITEBAT() {
    static WriteBuffer<TEXT_LINE_MAX + 2> BATCH_BUFFER;
    static TextFile F(BATCH_BUFFER);
    write_line("Creating the NH.BAT file...");
    // Where the configuration changes, so does the launcher: NH.BAT is only
    // looked at, for the swap to see whether it is still what it was.
    bool in_place = false;
    if (configuration == LAUNCHER_ONLY) {
        in_place = launcher_in_place(BATCH_BUFFER.bytes, sizeof BATCH_BUFFER.bytes);
    } else {
        EntryKind kind;
        replace_look(LAUNCHER, kind);
    }
    if (!in_place) {
        replace_create(F, NEW_LAUNCHER);
        CHECK(text_write_line(F, reinterpret_cast<const uint8_t*>(LAUNCHER_TEXT), LAUNCHER_AS_LINE));
        CHECK(text_flush(F));
        CHECK(text_default_access(F));
        CHECK(text_close(F));
    }
    // A break while the new files were written ends the run here, with
    // nothing old touched; from here on a break takes the swap back, until
    // its commit, after which the installation finishes.
    check_break();
    replace_commit(in_place ? NOTHING : PLANS[configuration]);
    write_line("NH.BAT created.");
}

namespace {

// Rows 1 to 16: the banner and the explanation, each row ended by a line
// feed, an empty row by itself.  Rows 8 and 13 hold two blanks between
// their sentences.
const char BANNER[] =
    "\n"
    "Install for Glyphix version 2.3\n"
    "Written for NetHack version 3.1\n"
    "Glyphix (c) its authors, 1993-1994.\n"
    "Free to copy; comes with no warranty.\n"
    "\n"
    "This program will search your nethack.cnf file\n"
    "and make the necessary changes.  It will also\n"
    "create a batch file called NH.BAT that will\n"
    "enable the character set and run nethack for you.\n"
    "\n"
    "Your old nethack.cnf file will be saved as\n"
    "net-cnf.bak.  You should have copied all of the\n"
    "files in the Glyphix archive into your NetHack\n"
    "directory.\n"
    "\n";

// Each line of text, up to its line feed, as one written line.
void write_lines(const char* text) {
    for (const char* p = text; *p != 0;) {
        const char* end = p;
        while (*end != '\n') ++end;
        write_line(reinterpret_cast<const uint8_t*>(p), uint8_t(end - p));
        p = end + 1;
    }
}

}  // namespace

void INSTALL() {
    console_start(ConsoleMode::Dialogue);
    CLRSCR();
    write_lines(BANNER);
    write_text("Do you wish to continue? [yn] (y) ");
    do {
        C = READKEY();
        C = upper_case(C);
    } while (C != 'N' && C != 'Y');
    write_line(&C, 1);
    write_line();
    if (C == 'Y') {
        UPDATECNF();
        WRITEBAT();
        write_line("Instalation complete.");
    } else {
        write_line("Quitting...");
    }
    program_exit(EXIT_DONE);
}
