// Old configurations and the new NETHACK.CNF that each must give.  Shared
// by the tests of every build of the installer.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "expected_files.h"

// Holds a table of conversions as plain data: the raw bytes of an old file go in, and the lines
// that must open the new file come out. The table is built at program start from two long strings
// defined ahead of it and, for one case, from the expected-file helper. Input keeps its line ends,
// because how lines are split is part of what is checked, while output is a list of lines without
// them. A printer lets a failing test show a case by its label instead of its bytes.
struct ConvertCase {
    // A label for people, with blanks and commas in it; googletest takes only letters, digits and
    // underscores in a test's name, so it cannot serve as one unchanged.
    const char* name;
    // The whole file byte for byte, including CR, LF and Ctrl-Z. A plain literal ends at its first
    // 00h byte, so a case with such a byte would need a string built with an explicit length.
    std::string old_cnf;
    std::vector<std::string> new_lines;   // before the symbol lines
};

// googletest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ConvertCase.
inline void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

// 45 bytes more than TEXT_LINE_MAX. It must stay above CONVERT_CASES, whose initialiser reads it
// at program start.
inline const std::string LONG_300 = std::string(300, 'x');
// Serves as the result of cutting LONG_300 and as an input that just fits. After the cut the next
// line expected is B=2, so the 45 bytes left over must not appear as a line of their own.
inline const std::string FIRST_255 = std::string(255, 'x');

// The last setting of rawio, bios and IBMgraphics decides, and each one not left on gets its own
// line at the end, in that order: OPTIONS=rawio,bios,!rawio leaves only bios on, so rawio and
// IBMgraphics are added. A dropped symbol line still counts, but a continuation of a line other
// than OPTIONS does not. Where a hex digit follows an escape the literal is split, as in "\x1a"
// "C=3", since the escape would otherwise take in the C.
inline const std::vector<ConvertCase> CONVERT_CASES = {
    {"empty file", "",
     {"OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"graphics line dropped",
     "OPTIONS=time\r\nGRAPHICS=1 2 3\r\n",
     {"OPTIONS=time", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"comment after blanks",
     "   # note\r\n",
     {"   # note", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"empty and blank lines copied",
     "\r\n    \r\n",
     {"", "    ", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"case and blanks ignored in options",
     "options = IBMgraphics, rawio\r\n",
     {"options = IBMgraphics, rawio", "OPTIONS=bios"}},
    {"later negation wins",
     "OPTIONS=IBMgraphics\r\nOPTIONS=!IBMgraphics\r\n",
     {"OPTIONS=IBMgraphics", "OPTIONS=!IBMgraphics", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"negation within a line wins",
     "OPTIONS=rawio,bios,!rawio\r\n",
     {"OPTIONS=rawio,bios,!rawio", "OPTIONS=rawio", "OPTIONS=IBMgraphics"}},
    {"later setting wins",
     "OPTIONS=!bios\r\nOPTIONS=bios\r\n",
     {"OPTIONS=!bios", "OPTIONS=bios", "OPTIONS=rawio", "OPTIONS=IBMgraphics"}},
    {"option only after a comma or OPTIONS=",
     "OPTIONS=norawio\r\nOPTIONS=\trawio\r\n",
     {"OPTIONS=norawio", "OPTIONS=\trawio", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"dropped symbol line still sets its flags",
     "OPTIONS=rawio,graphics:abc\r\n",
     {"OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"graphics without colon is no symbol option",
     "OPTIONS=graphics\r\n",
     {"OPTIONS=graphics", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"symbol words outside option lines are copied",
     "NAME=objects\r\n",
     {"NAME=objects", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"continued options line drops its symbol continuation",
     "OPTIONS=time,\\\r\n objects:abc\r\nNAME=x\r\n",
     {"OPTIONS=time,\\", "NAME=x", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"dropped continuation drops its own continuations",
     "OPTIONS=time,\\\r\nrawio,\\\r\nmonsters:abc,\\\r\nmore\r\nNAME=x\r\n",
     {"OPTIONS=time,\\", "rawio,\\", "NAME=x", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"comment inside an options continuation",
     "OPTIONS=time,\\\r\n# c\r\n,bios\r\n",
     {"OPTIONS=time,\\", "# c", ",bios", "OPTIONS=rawio", "OPTIONS=IBMgraphics"}},
    {"comment inside a dropped continuation",
     "GRAPHICS=1 2 3 \\\r\n# note\r\n4 5 6\r\n",
     {"# note", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"other continuation copies an options line unscanned",
     "SOMETHING=a\\\r\nOPTIONS=rawio\r\n",
     {"SOMETHING=a\\", "OPTIONS=rawio", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"other continuation copies a graphics line",
     "SOMETHING=a\\\r\nGRAPHICS=1\r\n",
     {"SOMETHING=a\\", "GRAPHICS=1", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"graphics continuation drops an options line unscanned",
     "GRAPHICS=1\\\r\nOPTIONS=rawio\r\n",
     {"OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"blanks after the backslash still continue",
     "GRAPHICS=1 2 3 \\   \r\nx\r\ny\r\n",
     {"y", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"a character after the backslash does not continue",
     "GRAPHICS=1 2 3 \\ x\r\ny\r\n",
     {"y", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"backslash on the last line has no effect",
     "OPTIONS=time,\\",
     {"OPTIONS=time,\\", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"long line cut to 255 bytes",
     "A=1\r\n" + LONG_300 + "\r\nB=2\r\n",
     {"A=1", FIRST_255, "B=2", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"line of exactly 255 bytes",
     FIRST_255 + "\r\n",
     {FIRST_255, "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"Ctrl-Z ends the input",
     "A=1\r\nB=2\x1a" "C=3\r\nD=4\r\n",
     {"A=1", "B=2", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"Ctrl-Z at the start",
     "\x1a" "OPTIONS=rawio\r\n",
     {"OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"last line without a line end",
     "A=1\r\nB=2",
     {"A=1", "B=2", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"LF line ends, as a Unix editor leaves them",
     "OPTIONS=time\nGRAPHICS=1 2 3\nNAME=x\n",
     {"OPTIONS=time", "NAME=x", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"lone CR line ends",
     "A=1\rB=2\r",
     {"A=1", "B=2", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"mixed line ends",
     "A\r\nB\nC\rD\r\r\nE\n\rF",
     {"A", "B", "C", "D", "", "E", "", "F", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"bytes above 7Fh and control bytes pass",
     "# \x80\xff\x01\t\r\nNAME=\xe9t\xe9\r\n",
     {"# \x80\xff\x01\t", "NAME=\xe9t\xe9", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
    {"converted file converts to itself",
     expected::converted({"OPTIONS=time", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}),
     {"OPTIONS=time", "OPTIONS=rawio", "OPTIONS=bios", "OPTIONS=IBMgraphics"}},
};
