// The operating system's file calls, as DOS has them: handles, names in the
// current directory, and DOS error codes.  One implementation per platform;
// textfile.cpp builds the line and buffer rules on top.
#pragma once

#include <stdint.h>

#include "ioerror.h"

typedef int FileHandle;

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
// Never replaces an existing file.
IoError sys_rename(const char* from, const char* to);
// Where a rename is two steps (a new name, then the old one removed), a
// program ended between them leaves from and to as two names of one file:
// this takes the second name back, so that the rename has not begun.
// Anything else is left as it is.
IoError sys_repair_rename(const char* from, const char* to);
// Removes the entry of that name; a read-only file, a directory or a
// device is refused with IO_ACCESS_DENIED.
IoError sys_delete(const char* name);
// Removes a temporary that a run cut short left behind: as sys_delete, but
// a read-only file goes too, since a temporary takes the access rights of
// the file it replaces while it is written.
IoError sys_delete_leftover(const char* name);
// True when a directory entry of that name exists, of any kind.
bool sys_exists(const char* name);
// The file open as to gets the access rights, owner and group of the file
// open as from, as far as the program may give them.
IoError sys_copy_access(FileHandle from, FileHandle to);
// The new file open as handle gets the access rights that a new file gets
// by default.
IoError sys_default_access(FileHandle handle);
// Renames and deletes made so far reach the disk.
IoError sys_sync_directory();
// Each name stands for at most one directory entry, and no two of them
// for the same file; IO_NAME_CLASH otherwise.  The directory is the
// program's until it ends: another program that asks the same fails with
// IO_SHARING_VIOLATION.  Every later call takes each
// name to the entry found here.
IoError sys_distinct(const char* const* names, uint8_t count);
