// Text files in DOS form: lines of single bytes ended by CR LF, read and
// written through a buffer that the file's owner gives it, of the size
// its job needs.  Every operation gives an error code (ioerror.h); none
// stops the program.  Names, renames and deletes are the system's calls
// (sysfile.h); a look whether a file exists needs no text file
// (sys_probe).
#pragma once

#include <stdint.h>

#include "ioerror.h"
#include "scan.h"
#include "sysfile.h"
#include "textline.h"

// The buffer of a file that holds a whole configuration, set for each
// platform by the build: large where memory is plenty, so that a large
// file takes few system calls; small on DOS, where a program and all its
// storage share 64 KiB.
#ifndef TEXT_BUFFER_SIZE
#error "the build must set TEXT_BUFFER_SIZE, the bytes a large text file buffers (cmake/sources.cmake)"
#endif

// The storage of a file that is only written: SIZE bytes that go to the
// disk in one system call, and a span of room after them, so that a line
// is copied into it in whole spans.  A whole line and its CR LF must fit.
template <uint32_t SIZE>
struct WriteBuffer {
    static_assert(SIZE >= TEXT_LINE_MAX + 2, "a whole line and its CR LF fit in the buffer");
    uint8_t bytes[SIZE + COPY_SPAN];
};

// The storage of a file that is read: its buffer, and the edge, where a
// line that runs across the buffer's end is gathered, with the same room.
template <uint32_t SIZE>
struct ReadBuffer {
    static_assert(SIZE >= TEXT_LINE_MAX + 2, "a whole line and its CR LF fit in the buffer");
    uint8_t bytes[SIZE + COPY_SPAN];
    uint8_t edge[TEXT_LINE_MAX + COPY_SPAN];
};

enum class FileState : uint8_t { Closed, Reading, Writing };

// A file and the storage it was given for good: the owner keeps both for
// the program's whole run (fixed storage, no heap).
struct TextFile {
    template <uint32_t SIZE>
    explicit constexpr TextFile(WriteBuffer<SIZE>& b) : buf(b.bytes), size(SIZE), edge(nullptr) {}
    template <uint32_t SIZE>
    explicit constexpr TextFile(ReadBuffer<SIZE>& b) : buf(b.bytes), size(SIZE), edge(b.edge) {}

    const char* name = nullptr;    // used unchanged, relative to the current directory
    FileHandle handle = -1;
    FileState state = FileState::Closed;
    bool physical_end = false;     // the last read of the file gave no bytes
    IoError pending = IO_OK;       // a read failure met by the end test, given by the next read
    bool as_written = true;        // every line read so far was whole and ended by CR LF
    uint32_t pos = 0;              // next byte of buf to read
    uint32_t fill = 0;             // bytes held in buf
    uint8_t* const buf;
    const uint32_t size;           // the bytes of buf that hold the file's bytes
    uint8_t* const edge;           // none for a file that is only written
};

// Names the file; opens nothing.
void text_bind(TextFile& f, const char* name);
// Read access only; the file is not changed.  A file given no edge is for
// writing only: it is not opened, and the code is IO_ACCESS_DENIED.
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
// Either way the view has the room after it that copy_spans needs; so has
// the empty view of a read that fails.
IoError text_read_line(TextFile& f, LineView& line);
// True when the file, read to its end, held nothing but lines as
// text_write_line writes them: each whole (at most 255 bytes) and ended by
// CR LF, and no Ctrl-Z.  Writing its lines again would give its bytes.
bool text_read_as_written(const TextFile& f);
// The bytes, then CR LF.  Output reaches the disk at the latest at close.
IoError text_write_line(TextFile& f, const uint8_t* bytes, uint8_t len);
// Writes what is still buffered, and makes a written file reach the disk;
// writes no Ctrl-Z.
IoError text_close(TextFile& f);
// Writes what is still buffered of a file open for writing, so that the
// file holds every line written so far.
IoError text_flush(TextFile& f);
// Closes the file without writing what waits in its buffer: what a run
// that stops leaves of a file it had not finished.
void text_abandon(TextFile& f);
// The new file open in to gets the access rights, owner and group of the
// file open in from, as far as the program may give them.
IoError text_copy_access(TextFile& to, const TextFile& from);
// The new file open in f gets the access rights of a new file.
IoError text_default_access(TextFile& f);

// ---- Lines as they lie ----------------------------------------------------
// For a reader that takes the lines of a read buffer where they lie, many
// in one step, without reading them one by one: each line whole in the
// buffer as text_write_line writes it (at most 255 bytes, then CR LF)
// reads as its own bytes, and writes as them.

// The line end that text_write_line writes: CR LF.
enum : uint8_t { CR_LF_BYTES = 2 };

// A pass over such lines, from the next byte of a read buffer on.  It
// reads nothing of the file: text_pass_on and text_skip take the lines it
// hands out, in their order.
struct WrittenLines {
    const uint8_t* next;   // the start of the next line
    const uint8_t* end;    // the end of the bytes that the buffer holds
    const uint8_t* base;   // the window of bytes whose line ends are marked
    uint64_t marks;        // line_end_marks of base
};
void text_written_lines(const TextFile& f, WrittenLines& w);
// The next line, where it is one of them: its view, without the CR LF.
// False where the buffer ends within it, or it ends otherwise or is
// longer: text_read_line reads it.
bool text_next_written_line(WrittenLines& w, LineView& line);
// The next n bytes of from's buffer, such whole lines, taken as read:
// copied to the file open in to, or skipped.  Both files then stand as
// after reading each line (text_read_line) and writing it again, or not.
IoError text_pass_on(TextFile& from, TextFile& to, uint32_t n);
void text_skip(TextFile& from, uint32_t n);

// The same for a line as text_read_line hands it out, copied in whole
// spans.
IoError text_write_line(TextFile& f, const LineView& line);
template <unsigned N>
inline IoError text_write_line(TextFile& f, const char (&text)[N]) {
    static_assert(N - 1 <= TEXT_LINE_MAX, "a text fits in one line");
    return text_write_line(f, reinterpret_cast<const uint8_t*>(text), uint8_t(N - 1));
}
