// What a name led to when the program looked at it (sysfile.h).  DOS runs
// one program at a time: nothing changes a file between the program's
// own calls, and there is nothing to keep.
#pragma once

struct FileStamp {};
