// FOLDER: writes every entry of the current directory to standard output,
// as DOS's search finds them, hidden and system files and directories
// too, each file's bytes after its entry.  An entry is ENTRY_BYTES bytes of
// the search's record, from its attribute on: the attribute byte, the time
// and the date (DOS's packed words), the size (a double word) and the name
// ("NAME.EXT" and a zero, in 13 bytes).  Exit status 1 when a file found
// cannot be read whole: the list then ends there.
//
// DOS calls:
//   int 21h AH=1Ah  set the disk transfer area, where a search writes its
//                   record (DS:DX)
//   int 21h AH=4Eh  find the first entry (DS:DX the pattern, CX the
//                   attributes that may be set)
//   int 21h AH=4Fh  find the next entry
//   int 21h AH=3Dh  open a file to read (DS:DX its name); AH=3Fh read;
//                   AH=3Eh close
#include "helper.h"

namespace {

enum : uint8_t {
    DOS_SET_TRANSFER_AREA = 0x1A,
    DOS_FIND_FIRST = 0x4E,
    DOS_FIND_NEXT = 0x4F,
    ATTRIBUTE_AT = 0x15,
    SIZE_AT = 0x1A,
    NAME_AT = 0x1E,
    RECORD_BYTES = 0x2B,
    ENTRY_BYTES = RECORD_BYTES - ATTRIBUTE_AT,
    EXIT_OK = 0,
    EXIT_UNREADABLE = 1,
};
enum : uint16_t { ANY_ENTRY = 0x37, CHUNK = 512 };   // read-only, hidden, system, directory, archive

const char PATTERN[] = "*.*";
uint8_t record[RECORD_BYTES];
uint8_t chunk[CHUNK];

// The file's bytes, to standard output: as many as its entry says.
bool write_bytes(const char* name, uint32_t size) {
    DosRegs open = {dos_ax(DOS_OPEN, DOS_OPEN_READ_ONLY), 0, 0, near_offset(name), 0};
    if (dos_call(open)) return false;
    const uint16_t handle = open.ax;
    bool whole = true;
    while (whole && size > 0) {
        const uint16_t want = size < CHUNK ? uint16_t(size) : uint16_t(CHUNK);
        DosRegs read = {dos_ax(DOS_READ), handle, want, near_offset(chunk), 0};
        whole = !dos_call(read) && read.ax == want;
        if (whole) write_out(own_segment(), near_offset(chunk), want);
        size -= want;
    }
    DosRegs close = {dos_ax(DOS_CLOSE), handle, 0, 0, 0};
    dos_call(close);
    return whole;
}

}  // namespace

int main() {
    DosRegs area = {uint16_t(DOS_SET_TRANSFER_AREA << 8), 0, 0, near_offset(record), 0};
    dos_call(area);
    for (DosRegs find = {uint16_t(DOS_FIND_FIRST << 8), 0, ANY_ENTRY, near_offset(PATTERN), 0}; !dos_call(find);
         find = {uint16_t(DOS_FIND_NEXT << 8), 0, 0, 0, 0}) {
        write_out(own_segment(), near_offset(record + ATTRIBUTE_AT), ENTRY_BYTES);
        if (record[ATTRIBUTE_AT] & FILE_DIRECTORY) continue;
        uint32_t size;
        __builtin_memcpy(&size, record + SIZE_AT, sizeof size);
        if (!write_bytes(reinterpret_cast<const char*>(record + NAME_AT), size)) return EXIT_UNREADABLE;
    }
    return EXIT_OK;
}
