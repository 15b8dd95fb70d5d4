// INSTALL: adapts a NetHack 3.1 directory to the Glyphix character set.
// It keeps NETHACK.CNF as NET-CNF.BAK, writes a new NETHACK.CNF without the
// old display-symbol settings, with rawio, bios and IBMgraphics on and the
// Glyphix symbol lines at the end, and writes the launcher NH.BAT.
//
// Nothing here returns an error: every file operation is tested at once,
// and a failure stops the program with "Runtime error NNN at SSSS:OOOO."
// on standard output and the error code as exit status.
//
// The old configuration is never lost.  Each new file is written in full
// under a name of its own, and reaches the disk, before anything old is
// touched; only then are the old files moved aside and the new one renamed
// into place, with breaks held off.  A run that stops before that swap
// leaves NETHACK.CNF and NET-CNF.BAK as they were; one that stops inside
// it (power lost between the two renames) leaves the original whole in
// NET-CNF.BAK.  A name that stands for more than one file, or two names
// that are one file (a link), stop the run before anything changes.
#include "install.h"

#include "console.h"
#include "program.h"
#include "textfile.h"
#include "words.h"

namespace {

// ---- The run-time error stop and the orderly end ----------------------

enum : uint8_t {
    EXIT_DONE = 0,
    EXIT_NO_CONFIG = 1,
};

// The site of a check: this file's number and the line of the check.
enum : uint16_t { SOURCE_INSTALL = 0x0001 };

void put_hex4(uint8_t* at, uint16_t v) {
    static const char HEX[] = "0123456789ABCDEF";
    for (int i = 3; i >= 0; --i, v >>= 4) at[i] = uint8_t(HEX[v & 0xF]);
}

[[noreturn]] void RUNERROR(uint8_t code, uint16_t line) {
    uint8_t msg[] = "Runtime error NNN at SSSS:OOOO.\r\n";
    msg[14] = uint8_t('0' + code / 100);
    msg[15] = uint8_t('0' + code / 10 % 10);
    msg[16] = uint8_t('0' + code % 10);
    put_hex4(msg + 21, SOURCE_INSTALL);
    put_hex4(msg + 26, line);
    stdout_write(msg, sizeof msg - 1);
    program_exit(code);
}

// Every file operation goes through CHECK, so each failure names its line.
#define CHECK(op)                                            \
    do {                                                     \
        IoError io_code_ = (op);                             \
        if (io_code_ != IO_OK) RUNERROR(io_code_, __LINE__); \
    } while (0)

// ---- Working storage --------------------------------------------------

const char NETHACK_CNF[] = "nethack.cnf";
const char NET_CNF_BAK[] = "net-cnf.bak";
const char NH_BAT[] = "nh.bat";
// Where the new files are written before they take their places.  One left
// by a run that stopped is replaced.
const char NETHACK_NEW[] = "nethack.new";
const char NH_NEW[] = "nh.new";
const char* const NAMES[] = {NETHACK_CNF, NET_CNF_BAK, NH_BAT, NETHACK_NEW, NH_NEW};

uint8_t C;          // the answer, upper-cased
Line T;             // the line as read: what is written
Line S;             // its normalised copy: what is decided on
bool RAWIO, BIOS, IBM;          // the options so far leave these on
bool CONTO, CONTG, CONTM;       // the statement continues on the next line

TextFile F;         // the old configuration
TextFile G;         // the new configuration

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

// ---- Tests on the normalised line --------------------------------------

template <unsigned N>
bool matches_at(const Line& s, unsigned at, const char (&p)[N]) {
    const unsigned n = N - 1;
    if (at + n > s.len) return false;
    for (unsigned i = 0; i < n; ++i)
        if (s.ch[at + i] != uint8_t(p[i])) return false;
    return true;
}

template <unsigned N>
bool starts_with(const Line& s, const char (&p)[N]) { return matches_at(s, 0, p); }

bool is_comment(const Line& s) { return s.len > 0 && s.ch[0] == '#'; }
bool is_continued(const Line& s) { return s.len > 0 && s.ch[s.len - 1] == '\\'; }

// What an option line says.  An option counts where it follows a comma or
// directly follows "OPTIONS=", and its negation where "!" stands directly
// in front of its name; a symbol option is "GRAPHICS:", "MONSTERS" or
// "OBJECTS" anywhere.  One pass over the line finds all of these.
enum Option : uint8_t { OPT_IBMGRAPHICS, OPT_RAWIO, OPT_BIOS, OPTIONS_SCANNED };

struct OptionLine {
    bool set[OPTIONS_SCANNED];
    bool negated[OPTIONS_SCANNED];
    bool symbol_option;
};

void option_at(const Line& s, unsigned at, OptionLine& found) {
    bool negated = at < s.len && s.ch[at] == '!';
    at += negated;
    bool* mark = negated ? found.negated : found.set;
    if (matches_at(s, at, "IBMGRAPHICS")) mark[OPT_IBMGRAPHICS] = true;
    else if (matches_at(s, at, "RAWIO")) mark[OPT_RAWIO] = true;
    else if (matches_at(s, at, "BIOS")) mark[OPT_BIOS] = true;
}

// Where a match can start: a comma, or the first letter of "OPTIONS=",
// "OBJECTS", "GRAPHICS:" or "MONSTERS".
void anchor_at(const Line& s, unsigned i, OptionLine& found) {
    switch (s.ch[i]) {
    case ',':
        option_at(s, i + 1, found);
        break;
    case 'O':
        if (matches_at(s, i, "OPTIONS=")) option_at(s, i + 8, found);
        else if (matches_at(s, i, "OBJECTS")) found.symbol_option = true;
        break;
    case 'G':
        if (matches_at(s, i, "GRAPHICS:")) found.symbol_option = true;
        break;
    case 'M':
        if (matches_at(s, i, "MONSTERS")) found.symbol_option = true;
        break;
    }
}

Word anchors(Word w) {
    return bytes_equal(w, ',') | bytes_equal(w, 'O') | bytes_equal(w, 'G') | bytes_equal(w, 'M');
}

OptionLine scan_line(const Line& s) {
    OptionLine found = {};
    unsigned i = 0;
    for (; i + sizeof(Word) <= s.len; i += sizeof(Word))
        for (Word marks = anchors(load_word(s.ch + i)); marks != 0; marks &= marks - 1)
            anchor_at(s, i + first_marked(marks), found);
    for (; i < s.len; ++i) anchor_at(s, i, found);
    return found;
}

// Within one line a negation beats a setting; over several lines the last
// line that names the option decides.
void SCANOPTIONS(const OptionLine& found) {
    if (found.set[OPT_IBMGRAPHICS]) IBM = true;
    if (found.set[OPT_RAWIO]) RAWIO = true;
    if (found.set[OPT_BIOS]) BIOS = true;
    if (IBM && found.negated[OPT_IBMGRAPHICS]) IBM = false;
    if (RAWIO && found.negated[OPT_RAWIO]) RAWIO = false;
    if (BIOS && found.negated[OPT_BIOS]) BIOS = false;
}

void COPYLINE() { CHECK(text_write_line(G, T)); }

// One line of the old configuration, by the continuation state before it.
void CONVERTLINE() {
    bool continued = is_continued(S);
    bool none = !CONTO && !CONTG && !CONTM;
    if (is_comment(S)) {
        // A comment never starts, ends or breaks a continuation.
        COPYLINE();
    } else if (CONTO || (none && starts_with(S, "OPTIONS"))) {
        OptionLine found = scan_line(S);
        SCANOPTIONS(found);
        CONTM = false;
        if (found.symbol_option) {
            CONTO = false;
            CONTG = continued;
        } else {
            COPYLINE();
            CONTO = continued;
            CONTG = false;
        }
    } else if (CONTG || (none && starts_with(S, "GRAPHICS="))) {
        CONTO = false;
        CONTM = false;
        CONTG = continued;
    } else {
        COPYLINE();
        CONTO = false;
        CONTG = false;
        CONTM = continued;
    }
}

}  // namespace

// ---- The procedures ----------------------------------------------------

// The parameter S hides the global S: MASSAGE works on the line it is given.
void MASSAGE(Line& S) {
    // Upper-casing and removing the blanks in one pass.  A machine word
    // without a blank is upper-cased all at once; a word with blanks goes
    // byte by byte, each byte stored upper-cased where the kept bytes end
    // and only one that is not a blank moving that end on.
    const unsigned len = S.len;
    unsigned kept = 0, i = 0;
    for (; i + sizeof(Word) <= len; i += sizeof(Word)) {
        Word w = upper_case(load_word(S.ch + i));
        if (bytes_equal(w, ' ') == 0) {
            store_word(S.ch + kept, w);
            kept += sizeof(Word);
            continue;
        }
        for (unsigned k = 0; k < sizeof(Word); ++k, w >>= 8) {
            S.ch[kept] = uint8_t(w);
            kept += uint8_t(w) != ' ';
        }
    }
    for (; i < len; ++i) {
        uint8_t c = S.ch[i];
        S.ch[kept] = upper_case(c);
        kept += c != ' ';
    }
    S.len = uint8_t(kept);
}

// The parameter S, a file name, hides the global line S.
bool IOEXIST(const char* S) {
    static TextFile probe;
    text_bind(probe, S);
    if (text_open_read(probe) != IO_OK) return false;
    text_close(probe);
    return true;
}

void UPDATECNF() {
    // The renames of an earlier run that ended inside one are taken back
    // first: the run goes on as if that rename had not begun.
    // The new configuration is renamed only once the old one is the
    // backup, so NETHACK.CNF is given up only where a backup holds it.
    CHECK(text_repair_rename(NETHACK_CNF, NET_CNF_BAK));
    if (IOEXIST(NET_CNF_BAK)) CHECK(text_repair_rename(NETHACK_NEW, NETHACK_CNF));
    CHECK(text_repair_rename(NH_NEW, NH_BAT));
    CHECK(text_distinct(NAMES, sizeof NAMES / sizeof NAMES[0]));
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
    text_bind(G, NETHACK_NEW);
    if (text_exists(G)) CHECK(text_delete_leftover(G));
    CHECK(text_create(G));
    CHECK(text_copy_access(G, F));
    IBM = RAWIO = BIOS = false;
    CONTO = CONTG = CONTM = false;
    write_line("Scanning nethack.cnf file...");
    while (!text_at_end(F)) {
        CHECK(text_read_line(F, T));
        S.len = T.len;
        __builtin_memcpy(S.ch, T.ch, T.len);
        MASSAGE(S);
        CONVERTLINE();
    }
    if (!RAWIO) CHECK(text_write_line(G, "OPTIONS=rawio"));
    if (!BIOS) CHECK(text_write_line(G, "OPTIONS=bios"));
    if (!IBM) CHECK(text_write_line(G, "OPTIONS=IBMgraphics"));
    CHECK(text_write_line(G, GRAPHICS_LINE));
    CHECK(text_write_line(G, MONSTERS_LINE));
    CHECK(text_write_line(G, OBJECTS_LINE));
    CHECK(text_close(F));
    CHECK(text_close(G));
    // A break while the file was written ends the run here, with nothing
    // old touched; from here on breaks wait until the swap is done.
    check_break();
    program_hold_breaks();
    if (IOEXIST(NET_CNF_BAK)) {
        text_bind(F, NET_CNF_BAK);
        CHECK(text_delete(F));
    }
    text_bind(F, NETHACK_CNF);
    CHECK(text_rename(F, NET_CNF_BAK));
    CHECK(text_rename(G, NETHACK_CNF));
    CHECK(text_sync_directory());
    program_release_breaks();
    write_line("Done converting NETHACK.CNF file.");
}

// F is WRITEBAT's own file and hides the converter's F.  The old NH.BAT
// is removed as a directory entry, whatever it is (a link included), and
// the new one renamed into its place.
void WRITEBAT() {
    static TextFile F;
    write_line("Creating the NH.BAT file...");
    text_bind(F, NH_NEW);
    if (text_exists(F)) CHECK(text_delete_leftover(F));
    CHECK(text_create(F));
    CHECK(text_default_access(F));
    CHECK(text_write_line(F, "@echo off"));
    CHECK(text_write_line(F, "fnload"));
    CHECK(text_write_line(F, "nethack %1 %2 %3 %4 %5 %6 %7 %8 %9"));
    CHECK(text_write_line(F, "pause"));
    CHECK(text_write_line(F, "mode co80"));
    CHECK(text_close(F));
    check_break();
    program_hold_breaks();
    text_bind(G, NH_BAT);
    if (text_exists(G)) CHECK(text_delete(G));
    CHECK(text_rename(F, NH_BAT));
    CHECK(text_sync_directory());
    program_release_breaks();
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
