// Text files in DOS form over the system's handle calls, in the storage
// that each file's owner gives it.  One reader and one writer for every
// platform, so the same input gives the same lines everywhere.
#include "textfile.h"

#include <stddef.h>

#include "scan.h"

namespace {

enum : uint8_t { LF = 0x0A, CR = 0x0D, CTRL_Z = 0x1A };

// ---- Reading ------------------------------------------------------------

// Reads the next bytes into buf, all of whose bytes have been read.  False
// at the physical end of the file, and on a read failure, which is kept in
// pending for the next read.
bool refill(TextFile& f) {
    if (f.physical_end || f.pending != IO_OK) return false;
    uint32_t got = 0;
    IoError e = sys_read(f.handle, f.buf, f.size, got);
    f.pos = 0;
    f.fill = 0;
    if (e != IO_OK) {
        f.pending = e;
        return false;
    }
    if (got == 0) {
        f.physical_end = true;
        return false;
    }
    f.fill = got;
    return true;
}

// Makes the next byte available in buf; false as for refill.
inline bool fill(TextFile& f) { return f.pos < f.fill || refill(f); }

IoError take_pending(TextFile& f) {
    IoError e = f.pending;
    f.pending = IO_OK;
    return e;
}

// ---- Writing ------------------------------------------------------------

IoError flush(TextFile& f) {
    uint32_t len = f.fill;
    if (len == 0) return IO_OK;
    f.fill = 0;
    uint32_t stored = 0;
    IoError e = sys_write(f.handle, f.buf, len, stored);
    if (e != IO_OK) return e;
    return stored < len ? IO_DISK_FULL : IO_OK;
}

// Room in buf for a line of len bytes and its CR LF.
IoError make_room(TextFile& f, uint8_t len) {
    if (f.state != FileState::Writing) return IO_ACCESS_DENIED;
    return f.fill + len + 2 > f.size ? flush(f) : IO_OK;
}

// The line of len bytes just copied to the end of buf gets its CR LF.
void end_line(TextFile& f, uint8_t len) {
    f.fill += len;
    f.buf[f.fill++] = CR;
    f.buf[f.fill++] = LF;
}

void reset_buffer(TextFile& f, FileState state) {
    f.state = state;
    f.physical_end = false;
    f.pending = IO_OK;
    f.as_written = true;
    f.pos = 0;
    f.fill = 0;
}

}  // namespace

// ---- Operations ---------------------------------------------------------

void text_bind(TextFile& f, const char* name) {
    f.name = name;
    f.handle = -1;
    reset_buffer(f, FileState::Closed);
}

IoError text_open_read(TextFile& f) {
    if (f.edge == nullptr) return IO_ACCESS_DENIED;
    IoError e = sys_open_read(f.name, f.handle);
    if (e == IO_OK) reset_buffer(f, FileState::Reading);
    return e;
}

IoError text_create(TextFile& f) {
    IoError e = sys_create(f.name, f.handle);
    if (e == IO_OK) reset_buffer(f, FileState::Writing);
    return e;
}

bool text_at_end(TextFile& f) {
    if (f.state != FileState::Reading) return true;
    if (!fill(f)) return f.pending == IO_OK;
    return f.buf[f.pos] == CTRL_Z;
}

IoError text_read_line(TextFile& f, LineView& line) {
    if (f.state != FileState::Reading) {
        // No bytes, in the buffer, which has the room after them.
        line.ch = f.buf;
        line.len = 0;
        return IO_ACCESS_DENIED;
    }
    // Nearly every line lies in the buffer with its line end and the byte
    // after that: it is handed out where it lies, with no copy.  An LF
    // after a CR is part of the line end; a Ctrl-Z stays unread, as the
    // input ends there.
    const uint8_t* start = f.buf + f.pos;
    const uint8_t* end = f.buf + f.fill;
    const uint8_t* p = find_line_end(start, end);
    if (end - p >= 2) {
        uint32_t take = uint32_t(p - start);
        line.ch = start;
        line.len = uint8_t(take < TEXT_LINE_MAX ? take : uint32_t(TEXT_LINE_MAX));
        uint8_t b = *p;
        const bool crlf = b == CR && p[1] == LF;
        f.pos = uint32_t(p - f.buf) + (b != CTRL_Z) + crlf;
        f.as_written &= crlf & (take <= TEXT_LINE_MAX);
        return IO_OK;
    }
    // The rest is gathered into edge, across refills of the buffer.
    line.ch = f.edge;
    uint32_t len = 0;
    for (;;) {
        if (!fill(f)) {
            // The input ends inside this line: it needs no line end.
            f.as_written = false;
            line.len = uint8_t(len);
            return take_pending(f);
        }
        start = f.buf + f.pos;
        end = f.buf + f.fill;
        p = find_line_end(start, end);
        // Bytes past the 255th are skipped up to the line end.
        uint32_t take = uint32_t(p - start);
        if (take > TEXT_LINE_MAX - len) {
            take = TEXT_LINE_MAX - len;
            f.as_written = false;
        }
        __builtin_memcpy(f.edge + len, start, take);
        len += take;
        f.pos = uint32_t(p - f.buf);
        if (p == end) continue;
        line.len = uint8_t(len);
        uint8_t b = *p;
        if (b == CTRL_Z) {
            f.as_written = false;
            return IO_OK;
        }
        ++f.pos;
        // CR LF is one line end.  A failure while looking for the LF
        // belongs to the next read, not to this complete line.
        if (b == CR && fill(f) && f.buf[f.pos] == LF) ++f.pos;
        else f.as_written = false;
        return IO_OK;
    }
}

// The end test met the physical end, not a Ctrl-Z.
bool text_read_as_written(const TextFile& f) { return f.as_written && f.physical_end; }

IoError text_write_line(TextFile& f, const uint8_t* bytes, uint8_t len) {
    IoError e = make_room(f, len);
    if (e != IO_OK) return e;
    __builtin_memcpy(f.buf + f.fill, bytes, len);
    end_line(f, len);
    return IO_OK;
}

IoError text_write_line(TextFile& f, const LineView& line) {
    IoError e = make_room(f, line.len);
    if (e != IO_OK) return e;
    // The spans end at most COPY_SPAN bytes past the line, in the room
    // after buf.
    copy_spans(f.buf + f.fill, line.ch, line.len);
    end_line(f, line.len);
    return IO_OK;
}

namespace {

// The line ends of the window from base.  Those at or past end mark
// bytes that the buffer was not given this time: a line whose end is
// found there is not whole in the buffer.
void mark_window(WrittenLines& w, const uint8_t* base) {
    w.base = base;
    w.marks = line_end_marks(base);
}

}  // namespace

void text_written_lines(const TextFile& f, WrittenLines& w) {
    w.next = f.buf + f.pos;
    w.end = f.buf + f.fill;
    // The windows read the room after the buffer's bytes.
    static_assert(MARK_WINDOW <= COPY_SPAN, "a window from the buffer's last byte ends in its room");
    mark_window(w, w.next);
}

bool text_next_written_line(WrittenLines& w, LineView& line) {
    const uint8_t* e;
    for (;;) {
        // The line ends from next on; the window may begin after next,
        // within a line that the last window did not end.
        const ptrdiff_t at = w.next > w.base ? w.next - w.base : 0;
        if (at < ptrdiff_t(MARK_WINDOW)) {
            if (const uint64_t m = w.marks >> at) {
                e = w.base + at + __builtin_ctzll(m);
                break;
            }
        }
        // None in this window: the next one.
        const uint8_t* from = at < ptrdiff_t(MARK_WINDOW) ? w.base + MARK_WINDOW : w.next;
        if (from >= w.end) return false;
        mark_window(w, from);
    }
    if (w.end - e < CR_LF_BYTES || e[0] != CR || e[1] != LF || e - w.next > TEXT_LINE_MAX) return false;
    line.ch = w.next;
    line.len = uint8_t(e - w.next);
    w.next = e + CR_LF_BYTES;
    return true;
}

IoError text_pass_on(TextFile& from, TextFile& to, uint32_t n) {
    if (to.state != FileState::Writing) return IO_ACCESS_DENIED;
    const uint8_t* p = from.buf + from.pos;
    from.pos += n;
    while (n > 0) {
        if (to.fill == to.size) {
            IoError e = flush(to);
            if (e != IO_OK) return e;
        }
        const uint32_t room = to.size - to.fill, part = n < room ? n : room;
        __builtin_memcpy(to.buf + to.fill, p, part);
        to.fill += part;
        p += part;
        n -= part;
    }
    return IO_OK;
}

void text_skip(TextFile& from, uint32_t n) { from.pos += n; }

IoError text_close(TextFile& f) {
    if (f.state == FileState::Closed) return IO_OK;
    IoError e = IO_OK;
    if (f.state == FileState::Writing) {
        e = flush(f);
        if (e == IO_OK) e = sys_commit(f.handle);
    }
    IoError c = sys_close(f.handle);
    reset_buffer(f, FileState::Closed);
    f.handle = -1;
    return e != IO_OK ? e : c;
}

IoError text_flush(TextFile& f) { return f.state == FileState::Writing ? flush(f) : IO_ACCESS_DENIED; }

void text_abandon(TextFile& f) {
    if (f.state == FileState::Closed) return;
    sys_close(f.handle);
    reset_buffer(f, FileState::Closed);
    f.handle = -1;
}

IoError text_copy_access(TextFile& to, const TextFile& from) { return sys_copy_access(from.handle, to.handle); }

IoError text_default_access(TextFile& f) { return sys_default_access(f.handle); }
