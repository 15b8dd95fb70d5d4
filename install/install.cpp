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
// is touched.  Then, with breaks held off, the swap renames, in order:
//   NET-CNF.BAK to NET-CNF.OLD   the older backup out of the way
//   NH.BAT      to NH.OLD        the old launcher out of the way
//   NH.NEW      to NH.BAT
//   NETHACK.CNF to NET-CNF.BAK   the original is now the backup
//   NETHACK.NEW to NETHACK.CNF   the commit
// and only then deletes NET-CNF.OLD and NH.OLD.  INSTALL.SWP exists from
// just before the first rename to the end: the next run that finds it
// takes the renames back, or finishes the deletes after a commit.  So at
// every moment the original is whole under NETHACK.CNF or NET-CNF.BAK, or
// under a name the next run puts back.  A name that stands for more than
// one file, or two names that are one file (a link), stop the run before
// it writes anything: the first before the recovery of a swap cut short,
// the second after it, which alone may leave a name twice.
#include "install.h"

#include "console.h"
#include "convert.h"
#include "letters.h"
#include "program.h"
#include "replace.h"
#include "scan.h"
#include "sysfile.h"
#include "textfile.h"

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
void RUNERROR(uint8_t code, uint16_t site_segment, uint16_t line) {
    replace_abort();
    uint8_t msg[] = "Runtime error NNN at SSSS:OOOO.\r\n";
    msg[14] = uint8_t('0' + code / 100);
    msg[15] = uint8_t('0' + code / 10 % 10);
    msg[16] = uint8_t('0' + code % 10);
    put_hex4(msg + 21, site_segment);
    put_hex4(msg + 26, line);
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
const char NH_OLD[] = "nh.old";
const char SWAP_UNDER_WAY[] = "install.swp";

// The configuration first: the names the installer makes take its case,
// or where it is missing that of the backup.
enum Name : uint8_t { CONFIG, BACKUP, LAUNCHER, NEW_CONFIG, NEW_LAUNCHER, OLD_BACKUP, OLD_LAUNCHER, MARKER };
const char* const NAMES[] = {NETHACK_CNF, NET_CNF_BAK, NH_BAT, NETHACK_NEW, NH_NEW, NET_CNF_OLD, NH_OLD, SWAP_UNDER_WAY};
constexpr Swap SWAP[] = {
    {BACKUP, OLD_BACKUP, true},
    {LAUNCHER, OLD_LAUNCHER, true},
    {NEW_LAUNCHER, LAUNCHER, false},
    {CONFIG, BACKUP, false},
    {NEW_CONFIG, CONFIG, false},
};
constexpr unsigned SWAP_POINTS = count_swap_points(SWAP);
constexpr SwapPoints<SWAP_POINTS> POINTS = swap_points<SWAP_POINTS>(SWAP);
const Transaction INSTALLATION = {NAMES, sizeof NAMES / sizeof NAMES[0], MARKER, SWAP, sizeof SWAP / sizeof SWAP[0],
                                  POINTS.point, SWAP_POINTS};

uint8_t C;              // the answer, upper-cased
LineView T;             // the line as read: what is written
LineWithRoom S;         // its normalised copy: what the rules read
Conversion conversion;  // what the lines so far leave: the option flags and the continuation

// The configuration files take the platform's large buffer.
ReadBuffer<TEXT_BUFFER_SIZE> OLD_CONFIG_BUFFER;
WriteBuffer<TEXT_BUFFER_SIZE> NEW_CONFIG_BUFFER;
TextFile F(OLD_CONFIG_BUFFER);  // the old configuration
TextFile G(NEW_CONFIG_BUFFER);  // the new configuration

// ---- The Glyphix symbol lines ------------------------------------------

// Raw bytes of the Glyphix character table, no two alike, none printable
// ASCII, none a line end or Ctrl-Z: each reads back as one whole line.
const char GRAPHICS_LINE[] =
    "OPTIONS=graphics:"
    "\x7F\xBA\xCD\xC9\xBB\xC8\xBC\xCE\xCA\xCB\xB9\xCC\x8B\x8C\xD2\x8E"
    "\xD0\xDF\xB1\xB2\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\xD6\xD7"
    "\xD8\xA0\xA3\xA2\xD1\xA4\xDA\xA6\xA7\xDB\xDC\xBF\xAB\xAC\x13\xAE"
    "\xAF\xB0\xD5\xD4\xC6\xC7\xB5\xB6\xB7\xCF\xD3\x80\xC0\xC1\xBD\xC2"
    "\xC3\x81\xC4\xC5\x82";
const char MONSTERS_LINE[] =
    "OPTIONS=monsters:"
    "\xE5\xE6\x16\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\x1F\xF1\xF2\xF3\xF4"
    "\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\x86\x87\x88\x89\x8D\x8F"
    "\x90\x91\x92\x9D\x9E\x9F\xA1\xA5\xA8\xA9\xAA\xB3\xB4\xB8\x8A\xD9"
    "\x83\x85\xBE\xDD\xE0\xDE\x06\x84\xE1\xE2\xE3\xE4";
const char OBJECTS_LINE[] =
    "options=objects:"
    "\x0B\x18\x14\x10\x0C\x11\x05\xAD\x0E\x15\xE7\x17\x0F\x19\x1C\x1D"
    "\x1E";
static_assert(sizeof GRAPHICS_LINE - 1 == 17 + 69, "graphics: 69 symbols");
static_assert(sizeof MONSTERS_LINE - 1 == 17 + 60, "monsters: 60 symbols");
static_assert(sizeof OBJECTS_LINE - 1 == 16 + 17, "objects: 17 symbols");

}  // namespace

// ---- The procedures ----------------------------------------------------

// The parameter S hides the global S: MASSAGE works on the line it is given.
void MASSAGE(Line& S) { normalise(S); }

// The parameter S, a file name, hides the global line S.
bool IOEXIST(const char* S) {
    IoError e = sys_probe(S);
    if (e >= IO_DEVICE_ERROR) RUNERROR(e, THIS_SOURCE, __LINE__);
    return e == IO_OK;
}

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
    replace_create(G, NETHACK_NEW);
    conversion = NEW_CONVERSION;
    write_line("Scanning nethack.cnf file...");
    while (!text_at_end(F)) {
        CHECK(text_read_line(F, T));
        if (CONVERTLINE(conversion, T, S)) CHECK(text_write_line(G, T));
    }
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
    CHECK(text_close(F));
    CHECK(text_close(G));
    write_line("Done converting NETHACK.CNF file.");
}

// F is WRITEBAT's own file and hides the converter's F.  NH.BAT's 73
// bytes fit in the smallest buffer, one line and its CR LF: they go to
// the disk in one write, at the close.
void WRITEBAT() {
    static WriteBuffer<TEXT_LINE_MAX + 2> BATCH_BUFFER;
    static TextFile F(BATCH_BUFFER);
    write_line("Creating the NH.BAT file...");
    replace_create(F, NH_NEW);
    CHECK(text_write_line(F, "@echo off"));
    CHECK(text_write_line(F, "fnload"));
    CHECK(text_write_line(F, "nethack %1 %2 %3 %4 %5 %6 %7 %8 %9"));
    CHECK(text_write_line(F, "pause"));
    CHECK(text_write_line(F, "mode co80"));
    CHECK(text_flush(F));
    CHECK(text_default_access(F));
    CHECK(text_close(F));
    // A break while the new files were written ends the run here, with
    // nothing old touched; from here on a break takes the swap back, until
    // its commit, after which the installation finishes.
    check_break();
    replace_commit();
    write_line("NH.BAT created.");
}

void INSTALL() {
    console_start(ConsoleMode::Dialogue);
    CLRSCR();
    write_line();
    write_line("Install for Glyphix version 2.3");
    write_line("Written for NetHack version 3.1");
    write_line("Glyphix (c) its authors, 1993-1994.");
    write_line("Free to copy; comes with no warranty.");
    write_line();
    write_line("This program will search your nethack.cnf file");
    write_line("and make the necessary changes.  It will also");
    write_line("create a batch file called NH.BAT that will");
    write_line("enable the character set and run nethack for you.");
    write_line();
    write_line("Your old nethack.cnf file will be saved as");
    write_line("net-cnf.bak.  You should have copied all of the");
    write_line("files in the Glyphix archive into your NetHack");
    write_line("directory.");
    write_line();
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
