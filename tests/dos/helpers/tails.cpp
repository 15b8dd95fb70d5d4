// TAILS: a stand-in for the programs that a batch file starts (copied as
// FNLOAD.COM and NETHACK.COM for NH.BAT): appends one line to TAILS.TXT in
// the current directory, the program's own path as DOS started it, a '|',
// and its command tail exactly as DOS handed it over, then CR LF.
//
// DOS calls:
//   int 21h AH=3Dh AL=1  open TAILS.TXT for writing
//   int 21h AH=3Ch       create it (CX=0) when it is not there
//   int 21h AH=42h AL=2  to its end
//   int 21h AH=40h       write; AH=3Eh close
// Memory:
//   PSP:002Ch            the segment of the environment: NAME=value
//                        strings, an empty one, a word, then the path of
//                        the program (DOS 3.0 and later)
//   PSP:0080h            the command tail: a length byte, then the text
#include "far.h"
#include "helper.h"

extern "C" const uint8_t __command_tail[];

namespace {

enum : uint8_t { DOS_CREATE = 0x3C, DOS_OPEN_WRITE = 0x01, DOS_SEEK = 0x42, SEEK_FROM_END = 2, EXIT_OK = 0, EXIT_NO_FILE = 1 };
enum : uint16_t { PSP_ENVIRONMENT = 0x2C, MAX_PATH = 128, ENVIRONMENT_LIMIT = 0x8000 };

const char LOG_NAME[] = "TAILS.TXT";

uint8_t line[MAX_PATH + 1 + 128 + 2];

uint8_t byte_at(uint16_t segment, uint16_t offset) { return uint8_t(far_read16(segment, offset)); }

// The program's path from the end of the environment.
uint16_t own_path(uint8_t* out) {
    uint16_t env = far_read16(own_segment(), PSP_ENVIRONMENT), at = 0;
    while (at < ENVIRONMENT_LIMIT && (byte_at(env, at) != 0 || byte_at(env, uint16_t(at + 1)) != 0)) ++at;
    at = uint16_t(at + 2 + sizeof(uint16_t));
    uint16_t n = 0;
    for (uint8_t c; n < MAX_PATH && (c = byte_at(env, uint16_t(at + n))) != 0; ++n) out[n] = c;
    return n;
}

}  // namespace

int main() {
    uint16_t n = own_path(line);
    line[n++] = '|';
    for (uint8_t i = 0; i < __command_tail[0]; ++i) line[n++] = __command_tail[1 + i];
    line[n++] = '\r';
    line[n++] = '\n';

    DosRegs r = {dos_ax(DOS_OPEN, DOS_OPEN_WRITE), 0, 0, near_offset(LOG_NAME), 0};
    if (dos_call(r)) {
        r = DosRegs{uint16_t(DOS_CREATE << 8), 0, 0, near_offset(LOG_NAME), 0};
        if (dos_call(r)) return EXIT_NO_FILE;
    }
    uint16_t handle = r.ax;
    r = DosRegs{uint16_t(DOS_SEEK << 8 | SEEK_FROM_END), handle, 0, 0, 0};
    dos_call(r);
    r = DosRegs{dos_ax(DOS_WRITE), handle, n, near_offset(line), 0};
    dos_call(r);
    r = DosRegs{dos_ax(DOS_CLOSE), handle, 0, 0, 0};
    dos_call(r);
    return EXIT_OK;
}
