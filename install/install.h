// The installer's procedures, for its main program and its tests, and the
// run-time error stop that every file operation of the installer leads to.
#pragma once

#include <stdint.h>

#include "ioerror.h"
#include "textline.h"

// Letters a-z upper-cased, every blank removed, in place.
void MASSAGE(Line& S);
// True when the file can be opened for reading; it is closed again at once.
// A device that fails meanwhile (an empty drive, a disk error) stops the
// run with its code, since a file not seen there may well exist.
bool IOEXIST(const char* S);
// Converts NETHACK.CNF for Glyphix into its new file; it takes its place,
// the old one becoming NET-CNF.BAK, when WRITEBAT has written NH.BAT.
void UPDATECNF();
// Writes the launcher NH.BAT, and puts every new file in its place.
void WRITEBAT();
// The whole dialogue; ends the program.
[[noreturn]] void INSTALL();

// The run-time error stop: what the run changed is taken back, then
// "Runtime error NNN at SSSS:OOOO." goes to standard output, and the
// program ends with the code as its exit status.  SSSS:OOOO is the site
// of the failed test: the low byte of SSSS names its source file, the high
// byte the turn of the loop it stands in (0 outside a loop), and OOOO is
// its line.  site holds SSSS in its high half and OOOO in its low half,
// one constant for each place (SITE).
[[noreturn]] void RUNERROR(uint8_t code, uint32_t site);

enum : uint16_t { SOURCE_INSTALL = 0x0001, SOURCE_REPLACE = 0x0002 };

// The site of the line it stands on, in the file's THIS_SOURCE, at the
// turn of a loop.
#define SITE_TURN(turn) (uint32_t(THIS_SOURCE | (turn) << 8) << 16 | uint32_t(__LINE__))
#define SITE SITE_TURN(0)

// Every file operation goes through CHECK, so each failure names its
// place.
#define CHECK_TURN(op, turn)                                        \
    do {                                                            \
        IoError io_code_ = (op);                                    \
        if (io_code_ != IO_OK) RUNERROR(io_code_, SITE_TURN(turn)); \
    } while (0)
#define CHECK(op) CHECK_TURN(op, 0)
