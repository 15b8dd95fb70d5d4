// Build settings of the POSIX platform.
#pragma once

// Bytes that a text file reads or writes in one system call.
#define TEXT_BUFFER_SIZE 65536
