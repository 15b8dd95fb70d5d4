// What a name led to when the program looked at it (sysfile.h): enough to
// tell that an entry was replaced, renamed over, written or had its
// attributes changed since, as the change time tells every such change.
#pragma once

#include <stdint.h>

struct FileStamp {
    struct Seen {
        uint64_t dev, ino, size;
        int64_t ctime_sec;
        uint32_t ctime_nsec;
    };
    bool exists;
    Seen entry;   // the entry itself, a link as itself
    Seen file;    // what the entry leads to: the entry itself, but for a link
};
