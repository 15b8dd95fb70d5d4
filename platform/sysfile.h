// The operating system's file calls, as DOS has them: handles, names in the
// current directory, and DOS error codes.  One implementation per platform;
// textfile.cpp builds the line and buffer rules on top, and the installer's
// transaction (install/replace.cpp) the renames and deletes.
#pragma once

#include <stdint.h>

#include "file_stamp.h"
#include "ioerror.h"

typedef int FileHandle;

// ---- The directory and its names --------------------------------------

// Takes the current directory for this program until it ends: another
// program that asks the same meanwhile fails with IO_SHARING_VIOLATION.
// Where the system has no such hold (DOS runs one program), it is given.
IoError sys_hold();
// Settles each of names on its one directory entry, found without regard
// to case: the exact name if that entry exists, otherwise the one entry
// that equals it ignoring case.  A name that more than one entry answers
// to is IO_NAME_CLASH.  A name that no entry answers to is made, when it
// is, in the letter case of the first of names that one answers to: upper
// case where that entry's name has no lower-case letter, lower case
// otherwise.  Every later call takes each name to what was settled here.
IoError sys_resolve(const char* const* names, uint8_t count);
// No two of names are one file (a symbolic or hard link between them);
// IO_NAME_CLASH otherwise.
IoError sys_distinct(const char* const* names, uint8_t count);
// Whether what the program makes in the held directory can be removed
// again: IO_ACCESS_DENIED where it cannot, as in a directory that only
// takes new entries (Linux's append-only attribute), so that a run that
// fails there would leave what it made.  IO_OK where the system cannot
// tell.
IoError sys_removable();

// What a directory entry is, for the installer's checks.
enum class EntryKind : uint8_t {
    None,           // no entry of that name
    File,           // a regular file that may be written
    ReadOnlyFile,   // a regular file without write permission (the DOS attribute)
    Link,           // a symbolic link, which leads anywhere or nowhere
    Other,          // a directory, a device, a FIFO, a socket, a volume label
};
struct Entry {
    EntryKind kind;
    bool mine;      // the program's user owns it (always so on DOS)
    bool single;    // no other name leads to its file (always so on DOS)
    bool empty;     // a file of no bytes (taken as so on DOS, which the
                    // attributes do not tell)
};
// The entry itself, never what a link leads to.
IoError sys_entry(const char* name, Entry& entry);
// Whether two names are two entries of one file: a rename from one to the
// other that was cut short between its two steps, or a hard link.
bool sys_same_file(const char* a, const char* b);

// What a name leads to now, so that the program can tell later whether it
// still does, unchanged (FileStamp, file_stamp.h: the platform's own; on
// POSIX the device, inode, size and change time of the entry and of the
// file a link leads to; on DOS, which runs one program at a time,
// nothing).  sys_look gives the entry too, as sys_entry does; a name that
// no entry has is seen as such.
IoError sys_look(const char* name, Entry& entry, FileStamp& stamp);
// The same for a name whose file is open as handle: the file is the one
// read through the handle.
IoError sys_look_open(const char* name, FileHandle handle, FileStamp& stamp);
// Whether the name leads to what the stamp saw: IO_OK for the same entry
// and file, neither changed since, or still no entry; IO_ACCESS_DENIED
// where it does not, and the code of a look that fails.
IoError sys_unchanged(const char* name, const FileStamp& stamp);

// ---- Files --------------------------------------------------------------

// Whether the file can be opened for reading: IO_OK for a regular file,
// the code of the failure otherwise.  Nothing is read and nothing stays
// open.
IoError sys_probe(const char* name);
// Opens a regular file for reading.  A symbolic link is followed only
// where the program's user owns the link, or the link's owner owns the
// file it leads to; otherwise IO_ACCESS_DENIED, so that no one makes the
// program read what they may not read themselves.
IoError sys_open_read(const char* name, FileHandle& handle);
// Makes a new, empty file.  Never opens an existing one: fails with
// IO_ACCESS_DENIED (or DOS's own "file exists") when the name is taken.
IoError sys_create(const char* name, FileHandle& handle);
// got is 0 at the end of the file.
IoError sys_read(FileHandle handle, uint8_t* buf, uint32_t len, uint32_t& got);
// stored is what reached the file; less than len without an error code
// means the disk is full.
IoError sys_write(FileHandle handle, const uint8_t* buf, uint32_t len, uint32_t& stored);
// What was written through the handle reaches the disk.
IoError sys_commit(FileHandle handle);
IoError sys_close(FileHandle handle);
// The file open as to gets the access rights, owner and group of the file
// open as from, as far as the program may give them.
IoError sys_copy_access(FileHandle from, FileHandle to);
// The new file open as handle gets the access rights that a new file gets
// by default.
IoError sys_default_access(FileHandle handle);

// ---- Entries --------------------------------------------------------------

// Never replaces an existing entry: fails with IO_ACCESS_DENIED when the
// new name is taken.  A link is renamed as itself.
IoError sys_rename(const char* from, const char* to);
// Removes a regular file or a link as an entry (never what a link leads
// to); a directory or a device is refused with IO_ACCESS_DENIED.  The
// caller has looked at the entry first: on POSIX a file without write
// permission goes too, since a temporary takes the rights of the file it
// replaces while it is written; DOS refuses a read-only file.
IoError sys_delete(const char* name);
// Renames and deletes made so far reach the disk.
IoError sys_sync_directory();

// Room in the directory for renames back.  On a full file system a rename
// needs room for its new name's entry before it gives up the old one's, and
// a directory that the renames of a swap have left in pieces may have none
// where the swap itself had some.  sys_keep_room makes an empty file beside
// name, under a name long enough to hold the room of several entries;
// sys_give_room deletes it, and is true when there was room kept to give.
// On DOS a rename changes its entry in place and needs no room: nothing is
// kept.
IoError sys_keep_room(const char* name);
bool sys_give_room(const char* name);
