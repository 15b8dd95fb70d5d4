// The conversion of an old NETHACK.CNF into the new one, written plainly
// as the oracle of the fuzzer: whole lines, one byte at a time, and the
// decision table row by row.  It shares nothing with the installer, so a
// fault in the installer's fast loops shows as a difference.
#pragma once

#include <string>
#include <vector>

#include "expected_files.h"

namespace reference {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char CTRL_Z = '\x1A';
constexpr char BLANK = ' ';
constexpr size_t LINE_BYTES_MAX = 255;

// ---- Reading the old file ----------------------------------------------

// The lines of a DOS text file: the input ends at its first Ctrl-Z; CR LF,
// a lone CR and a lone LF each end a line; a line keeps its first 255
// bytes; the last line needs no line end.
inline std::vector<std::string> lines_of(const std::string& file) {
    std::vector<std::string> lines;
    std::string line;
    bool in_line = false;  // bytes have been met since the last line end
    for (size_t i = 0; i < file.size() && file[i] != CTRL_Z; ++i) {
        const char c = file[i];
        if (c == CR || c == LF) {
            lines.push_back(line);
            line.clear();
            in_line = false;
            if (c == CR && i + 1 < file.size() && file[i + 1] == LF) ++i;
        } else {
            if (line.size() < LINE_BYTES_MAX) line += c;
            in_line = true;
        }
    }
    if (in_line) lines.push_back(line);
    return lines;
}

// ---- Normalising -------------------------------------------------------

// a to z upper-cased, every blank removed; nothing else changes.
inline std::string normalised(const std::string& t) {
    std::string s;
    for (char c : t) {
        if (c == BLANK) continue;
        s += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    return s;
}

// ---- Deciding ----------------------------------------------------------

inline bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

enum class State { None, ContO, ContG, ContM };

struct Options {
    bool rawio = false, bios = false, ibm = false;
};

// The six substring tests of an option line, in their order.
inline void scan_options(const std::string& s, Options& o) {
    if (contains(s, ",IBMGRAPHICS") || contains(s, "OPTIONS=IBMGRAPHICS")) o.ibm = true;
    if (contains(s, ",RAWIO") || contains(s, "OPTIONS=RAWIO")) o.rawio = true;
    if (contains(s, ",BIOS") || contains(s, "OPTIONS=BIOS")) o.bios = true;
    if (o.ibm && (contains(s, ",!IBMGRAPHICS") || contains(s, "OPTIONS=!IBMGRAPHICS"))) o.ibm = false;
    if (o.rawio && (contains(s, ",!RAWIO") || contains(s, "OPTIONS=!RAWIO"))) o.rawio = false;
    if (o.bios && (contains(s, ",!BIOS") || contains(s, "OPTIONS=!BIOS"))) o.bios = false;
}

// The new NETHACK.CNF, byte for byte, for the bytes of the old one.
inline std::string converted(const std::string& old_file) {
    std::string out;
    Options options;
    State state = State::None;
    bool open = false;  // the last copied line that is no comment is continued
    for (const std::string& t : lines_of(old_file)) {
        const std::string s = normalised(t);
        const bool comment = !s.empty() && s.front() == '#';
        const bool options_start = s.starts_with("OPTIONS");
        const bool graphics_start = s.starts_with("GRAPHICS=");
        const bool symbol_option = contains(s, "GRAPHICS:") || contains(s, "MONSTERS") || contains(s, "OBJECTS");
        const bool continued = !s.empty() && s.back() == '\\';
        bool copied;
        if (comment) {
            copied = true;
        } else if (state == State::ContO || (state == State::None && options_start)) {
            // A dropped line takes what it names with it.
            copied = !symbol_option;
            if (copied) scan_options(s, options);
            if (copied) state = continued ? State::ContO : State::None;
            else state = continued ? State::ContG : State::None;
        } else if (state == State::ContG || (state == State::None && graphics_start)) {
            copied = false;
            state = continued ? State::ContG : State::None;
        } else {
            copied = true;
            state = continued ? State::ContM : State::None;
        }
        if (copied) out += t + "\r\n";
        if (copied && !comment) open = continued;
    }
    // A statement that the copied lines leave open is ended before the
    // appended lines.
    if (open) out += "\r\n";
    if (!options.rawio) out += "OPTIONS=rawio\r\n";
    if (!options.bios) out += "OPTIONS=bios\r\n";
    if (!options.ibm) out += "OPTIONS=IBMgraphics\r\n";
    return out + expected::SYMBOL_LINES;
}

}  // namespace reference
