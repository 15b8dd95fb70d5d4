// Error codes of the file operations: 0, or the DOS code of the failure.
#pragma once

#include <stdint.h>

enum IoError : uint8_t {
    IO_OK = 0,
    IO_FILE_NOT_FOUND = 2,
    IO_PATH_NOT_FOUND = 3,
    IO_TOO_MANY_FILES = 4,
    IO_ACCESS_DENIED = 5,
    IO_SHARING_VIOLATION = 32,   // another run holds the directory
    IO_NAME_CLASH = 80,          // DOS's "file exists": a name stands for more
                                 // than one file, or two names for one file
    IO_DISK_FULL = 101,          // a write stored fewer bytes than asked
    IO_DEVICE_ERROR = 150,       // plus the DOS critical-error number:
    IO_WRITE_PROTECTED = 150,    //   0 write-protected disk
    IO_NOT_READY = 152,          //   2 drive not ready
    IO_GENERAL_FAILURE = 162,    //  12 general failure
};
