// The operating system's file calls, as DOS has them: handles, names in the
// current directory, and DOS error codes.  One implementation per platform;
// textfile.cpp builds the line and buffer rules on top.
#pragma once

#include <stdint.h>

#include "ioerror.h"

typedef int FileHandle;

IoError sys_open_read(const char* name, FileHandle& handle);
// Empties an existing file of that name, or makes a new one.  Fails with
// IO_ACCESS_DENIED on a read-only file.
IoError sys_create(const char* name, FileHandle& handle);
// got is 0 at the end of the file.
IoError sys_read(FileHandle handle, uint8_t* buf, uint32_t len, uint32_t& got);
// stored is what reached the file; less than len without an error code
// means the disk is full.
IoError sys_write(FileHandle handle, const uint8_t* buf, uint32_t len, uint32_t& stored);
IoError sys_close(FileHandle handle);
// Never replaces an existing file.
IoError sys_rename(const char* from, const char* to);
IoError sys_delete(const char* name);
