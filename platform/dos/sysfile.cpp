// The file calls under DOS: the int 21h handle functions, in the current
// directory, with DOS's own error codes.  A device failure does not ask
// the user: the int 24h handler answers "fail", and the failed call gives
// 150 plus DOS's critical-error number.
//
// DOS calls:
//   int 21h AH=3Dh AL=0  open for reading only; also the look whether a
//                        file can be read, closed again at once
//   int 21h AH=5Bh       create a new file (CX=0: no attributes); DOS
//                        fails with 50h when the name exists, so nothing
//                        is ever written into an existing file
//   int 21h AH=3Fh       read; AX=0 at the end of the file
//   int 21h AH=40h       write; AX less than CX when the disk is full
//   int 21h AH=3Eh       close
//   int 21h AH=56h       rename; DOS fails (5) when the new name exists
//   int 21h AH=41h       delete
//   int 21h AH=0Dh       disk reset where the directory is to reach the
//                        disk (after the marker and after each step of a
//                        swap), so that the steps reach it in their order,
//                        also through a disk cache that writes behind
//   int 21h AH=43h AL=0  attributes: what an entry is (a missing name
//                        gives 2 or 3), and before a delete: a read-only
//                        file, a directory or a volume label is refused
//                        with 5 as DOS does, also on a DOS that would go
//                        ahead
//
// No call is needed for the rest: one program runs at a time, a FAT
// directory has neither links nor two spellings of one name (DOS takes
// every name in upper case), and DOS keeps no access rights beyond the
// attributes.
//   int 21h AH=35h/25h   (vectors.cpp) int 24h, hooked before the first
//                        call and given back on the way out
// Vector hooked:
//   int 24h              DOS's critical-error call: DI's low byte is the
//                        error number; AL=3 answers "fail", so that DOS
//                        returns the call with CF set (AX=53h)
#include "sysfile.h"

#include "dos.h"
#include "vectors.h"

namespace {

// ---- Critical errors ------------------------------------------------------

// 0, or IO_DEVICE_ERROR plus the number of the critical error met by the
// call under way.  Written by the handler, which reaches it through CS.
volatile uint8_t critical_code asm("dos_critical_code");
bool handler_hooked;

static_assert(IO_DEVICE_ERROR == 150, "the handler adds 150 to the error number");

__attribute__((naked)) void critical_error_handler() {
    asm(".set CRITICAL_FAIL, 3\n\t"
        ".set DEVICE_ERROR_BASE, 150\n\t"
        "movw %di, %ax\n\t"
        "addb $DEVICE_ERROR_BASE, %al\n\t"
        "movb %al, %cs:dos_critical_code\n\t"
        "movb $CRITICAL_FAIL, %al\n\t"
        "iretw");
}

// ---- Calls ----------------------------------------------------------------

IoError file_call(DosRegs& r) {
    if (!handler_hooked) {
        vector_hook(INT_CRITICAL_ERROR, critical_error_handler);
        handler_hooked = true;
    }
    critical_code = 0;
    if (!dos_call(r)) return IO_OK;
    return critical_code != 0 ? IoError(critical_code) : IoError(r.ax);
}

DosRegs regs(DosFunction function, uint8_t al = 0) { return DosRegs{dos_ax(function, al), 0, 0, 0, 0}; }

// A call on one name, in DX.
IoError name_call(DosFunction function, const char* name, uint8_t al = 0) {
    DosRegs r = regs(function, al);
    r.dx = near_offset(name);
    return file_call(r);
}

IoError open_read(const char* name, FileHandle& handle) {
    DosRegs r = regs(DOS_OPEN, DOS_OPEN_READ_ONLY);
    r.dx = near_offset(name);
    IoError e = file_call(r);
    if (e == IO_OK) handle = r.ax;
    return e;
}

}  // namespace

// ---- The directory and its names --------------------------------------

IoError sys_hold() { return IO_OK; }

IoError sys_resolve(const char* const*, uint8_t) { return IO_OK; }

IoError sys_distinct(const char* const*, uint8_t) { return IO_OK; }

IoError sys_removable() { return IO_OK; }

IoError sys_entry(const char* name, Entry& entry) {
    DosRegs r = regs(DOS_ATTRIBUTES, DOS_GET_ATTRIBUTES);
    r.dx = near_offset(name);
    IoError e = file_call(r);
    entry = Entry{EntryKind::None, true, true, true};
    if (e == IO_FILE_NOT_FOUND || e == IO_PATH_NOT_FOUND) return IO_OK;
    if (e != IO_OK) return e;
    if (r.cx & (FILE_DIRECTORY | FILE_VOLUME_LABEL)) entry.kind = EntryKind::Other;
    else entry.kind = (r.cx & FILE_READ_ONLY) ? EntryKind::ReadOnlyFile : EntryKind::File;
    return IO_OK;
}

bool sys_same_file(const char*, const char*) { return false; }

IoError sys_look(const char* name, Entry& entry, FileStamp&) { return sys_entry(name, entry); }

IoError sys_look_open(const char*, FileHandle, FileStamp&) { return IO_OK; }

IoError sys_unchanged(const char*, const FileStamp&) { return IO_OK; }

// ---- Files ----------------------------------------------------------------

IoError sys_probe(const char* name) {
    FileHandle handle;
    IoError e = open_read(name, handle);
    if (e == IO_OK) sys_close(handle);
    return e;
}

IoError sys_open_read(const char* name, FileHandle& handle) { return open_read(name, handle); }

IoError sys_create(const char* name, FileHandle& handle) {
    DosRegs r = regs(DOS_CREATE_NEW);
    r.dx = near_offset(name);
    IoError e = file_call(r);
    if (e == IO_OK) handle = r.ax;
    return e;
}

// The text buffers are far smaller than 64 KiB, which CX holds.
IoError sys_read(FileHandle handle, uint8_t* buf, uint32_t len, uint32_t& got) {
    DosRegs r = regs(DOS_READ);
    r.bx = uint16_t(handle);
    r.cx = uint16_t(len);
    r.dx = near_offset(buf);
    IoError e = file_call(r);
    got = e == IO_OK ? r.ax : 0;
    return e;
}

// A write of 0 bytes would cut the file off at its position: none is made.
IoError sys_write(FileHandle handle, const uint8_t* buf, uint32_t len, uint32_t& stored) {
    stored = 0;
    if (len == 0) return IO_OK;
    DosRegs r = regs(DOS_WRITE);
    r.bx = uint16_t(handle);
    r.cx = uint16_t(len);
    r.dx = near_offset(buf);
    IoError e = file_call(r);
    if (e == IO_OK) stored = r.ax;
    return e;
}

// DOS's close writes a file's buffers and its directory entry, and the
// disk reset that comes before the first rename of a swap writes them on
// through a cache.
IoError sys_commit(FileHandle) { return IO_OK; }

IoError sys_close(FileHandle handle) {
    DosRegs r = regs(DOS_CLOSE);
    r.bx = uint16_t(handle);
    return file_call(r);
}

IoError sys_copy_access(FileHandle, FileHandle) { return IO_OK; }

IoError sys_default_access(FileHandle) { return IO_OK; }

// ---- Entries --------------------------------------------------------------

IoError sys_rename(const char* from, const char* to) {
    DosRegs r = regs(DOS_RENAME);
    r.dx = near_offset(from);
    r.di = near_offset(to);
    return file_call(r);
}

IoError sys_delete(const char* name) {
    Entry entry;
    IoError e = sys_entry(name, entry);
    if (e != IO_OK) return e;
    if (entry.kind != EntryKind::File && entry.kind != EntryKind::None) return IO_ACCESS_DENIED;
    return name_call(DOS_DELETE, name);
}

// Returns nothing: DOS writes what it can, and a failing disk is met by
// the next call that needs it.
IoError sys_sync_directory() {
    uint16_t ax = uint16_t(DOS_DISK_RESET << 8);
    asm volatile("int $0x21" : "+a"(ax) : : "memory");
    return IO_OK;
}

// A DOS rename changes the name in its directory entry: it needs no room.
IoError sys_keep_room(const char*) { return IO_OK; }

bool sys_give_room(const char*) { return false; }
