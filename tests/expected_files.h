// What the installer must leave on disk, byte for byte.
#pragma once

#include <string>
#include <vector>

namespace expected {

// The three Glyphix symbol lines that end every converted NETHACK.CNF:
// 88 + 79 + 35 = 202 bytes.
inline const std::string SYMBOL_LINES = std::string(
    "OPTIONS=graphics:"
    "\x7F\xBA\xCD\xC9\xBB\xC8\xBC\xCE\xCA\xCB\xB9\xCC\x8B\x8C\xD2\x8E"
    "\xD0\xDF\xB1\xB2\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\xD6\xD7"
    "\xD8\xA0\xA3\xA2\xD1\xA4\xDA\xA6\xA7\xDB\xDC\xBF\xAB\xAC\x13\xAE"
    "\xAF\xB0\xD5\xD4\xC6\xC7\xB5\xB6\xB7\xCF\xD3\x80\xC0\xC1\xBD\xC2"
    "\xC3\x81\xC4\xC5\x82\r\n"
    "OPTIONS=monsters:"
    "\xE5\xE6\x16\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\x1F\xF1\xF2\xF3\xF4"
    "\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\x86\x87\x88\x89\x8D\x8F"
    "\x90\x91\x92\x9D\x9E\x9F\xA1\xA5\xA8\xA9\xAA\xB3\xB4\xB8\x8A\xD9"
    "\x83\x85\xBE\xDD\xE0\xDE\x06\x84\xE1\xE2\xE3\xE4\r\n"
    "options=objects:"
    "\x0B\x18\x14\x10\x0C\x11\x05\xAD\x0E\x15\xE7\x17\x0F\x19\x1C\x1D"
    "\x1E\r\n");

// The launcher, 73 bytes.
inline const std::string NH_BAT =
    "@echo off\r\n"
    "fnload\r\n"
    "nethack %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n"
    "pause\r\n"
    "mode co80\r\n";

// A converted configuration: these lines, each with CR LF, then the
// symbol lines.
inline std::string converted(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out + SYMBOL_LINES;
}

}  // namespace expected
