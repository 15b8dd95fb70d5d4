// Text files in DOS form: lines of single bytes ended by CR LF, read and
// written through a buffer held in the file itself.  Every operation gives
// an error code (ioerror.h); none stops the program.  Names, renames and
// deletes are the system's calls (sysfile.h).
#pragma once

#include <stdint.h>

#include "ioerror.h"
#include "scan.h"
#include "sysfile.h"
#include "textline.h"

#ifndef TEXT_BUFFER_SIZE
#error "the build must set TEXT_BUFFER_SIZE, the bytes a text file buffers (cmake/sources.cmake)"
#endif

enum class FileState : uint8_t { Closed, Reading, Writing };

struct TextFile {
    const char* name;     // used unchanged, relative to the current directory
    FileHandle handle;
    FileState state;
    bool physical_end;    // the last read of the file gave no bytes
    IoError pending;      // a read failure met by the end test, given by the next read
    uint32_t pos;         // next byte of buf to read
    uint32_t fill;        // bytes held in buf
    // A line read across the end of buf, gathered.  Each array has a span
    // of room at its end, so that any line in it is copied in whole spans.
    uint8_t edge[TEXT_LINE_MAX + COPY_SPAN];
    uint8_t buf[TEXT_BUFFER_SIZE + COPY_SPAN];
};

// Names the file; opens nothing.
void text_bind(TextFile& f, const char* name);
// Read access only; the file is not changed.
IoError text_open_read(TextFile& f);
// Makes a new, empty file of that name; fails when the name is taken, so
// that nothing is ever written into a file that already exists.
IoError text_create(TextFile& f);
// True at the physical end of the file and when the next byte is Ctrl-Z.
// A read failure here comes back from the next text_read_line.
bool text_at_end(TextFile& f);
// The bytes up to the next line end, at most 255 of them; the rest of a
// longer line is skipped.  CR LF, a lone CR and a lone LF each end a line,
// Ctrl-Z ends the line and the input, and the last line needs no line end.
// A line that lies wholly in the buffer is handed out where it lies; only
// one that runs across the buffer's end is gathered into the file's edge.
// Either way the view has the room after it that copy_spans needs.
IoError text_read_line(TextFile& f, LineView& line);
// The bytes, then CR LF.  Output reaches the disk at the latest at close.
IoError text_write_line(TextFile& f, const uint8_t* bytes, uint8_t len);
// Writes what is still buffered, and makes a written file reach the disk;
// writes no Ctrl-Z.
IoError text_close(TextFile& f);
// Closes the file without writing what waits in its buffer: what a run
// that stops leaves of a file it had not finished.
void text_abandon(TextFile& f);
// The new file open in to gets the access rights, owner and group of the
// file open in from, as far as the program may give them.
IoError text_copy_access(TextFile& to, const TextFile& from);
// The new file open in f gets the access rights of a new file.
IoError text_default_access(TextFile& f);

// The same for a line as text_read_line hands it out, copied in whole
// spans.
IoError text_write_line(TextFile& f, const LineView& line);
template <unsigned N>
inline IoError text_write_line(TextFile& f, const char (&text)[N]) {
    static_assert(N - 1 <= TEXT_LINE_MAX, "a text fits in one line");
    return text_write_line(f, reinterpret_cast<const uint8_t*>(text), uint8_t(N - 1));
}
