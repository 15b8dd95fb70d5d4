// Code page 437, the character set of the PC text screen, in Unicode.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The most bytes that the UTF-8 of one glyph takes: every glyph is in the
// Basic Multilingual Plane.
constexpr size_t UTF8_GLYPH_MAX = 3;

// The glyph of a byte as UTF-8, 1 to UTF8_GLYPH_MAX bytes, written to out;
// returns the length.  00h shows as a blank, the control codes as IBM's
// glyphs.
size_t cp437_to_utf8(uint8_t byte, uint8_t out[UTF8_GLYPH_MAX]);

// The byte whose glyph is this code point, or -1 when code page 437 has
// none.
int cp437_from_unicode(uint32_t code_point);
