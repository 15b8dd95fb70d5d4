// The installer's procedures, for its main program and its tests.
#pragma once

#include "textline.h"

// Letters a-z upper-cased, every blank removed, in place.
void MASSAGE(Line& S);
// True when the file can be opened for reading; it is closed again at once.
bool IOEXIST(const char* S);
// Converts NETHACK.CNF for Glyphix, keeping the old one as NET-CNF.BAK.
void UPDATECNF();
// Writes the launcher NH.BAT.
void WRITEBAT();
// The whole dialogue; ends the program.
[[noreturn]] void INSTALL();
