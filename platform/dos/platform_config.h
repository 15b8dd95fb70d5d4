// Build settings of the DOS platform.
#pragma once

// Bytes that a text file reads or writes in one DOS call.  Four files are
// declared by the installer; all of them live in the 64 KiB of the .COM.
#define TEXT_BUFFER_SIZE 2048
