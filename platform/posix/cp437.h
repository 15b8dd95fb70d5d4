// Code page 437, the character set of the PC text screen, in Unicode.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The glyph of a byte as UTF-8, 1 to 3 bytes, written to out; returns the
// length.  00h shows as a blank, the control codes as IBM's glyphs.
size_t cp437_to_utf8(uint8_t byte, uint8_t out[3]);

// The byte whose glyph is this code point, or -1 when code page 437 has
// none.
int cp437_from_unicode(uint32_t code_point);
