// Build settings of the POSIX platform.
#pragma once

// Bytes that a text file reads or writes in one system call.  A build may
// set it (-DTEXT_BUFFER_SIZE=N), as the tests do to reach the buffer's edges.
#ifndef TEXT_BUFFER_SIZE
#define TEXT_BUFFER_SIZE 65536
#endif
