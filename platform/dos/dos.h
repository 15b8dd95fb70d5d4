// The DOS services of int 21h, as the DOS platform calls them: one register
// set in, the carry flag and the registers out.
//
// Functions named here (each file that calls one lists it again):
//   int 21h AH=25h  set an interrupt vector (DS:DX)
//   int 21h AH=35h  get an interrupt vector (ES:BX)
//   int 21h AH=3Dh  open a file (AL=0: read only)
//   int 21h AH=3Eh  close a handle
//   int 21h AH=3Fh  read from a handle
//   int 21h AH=40h  write to a handle
//   int 21h AH=41h  delete a file
//   int 21h AH=43h  get or set file attributes (AL=0: get, into CX)
//   int 21h AH=4Ch  end the program with an exit status
//   int 21h AH=56h  rename a file (DS:DX to ES:DI)
//   int 21h AH=5Bh  create a new file; fails (50h) when the name exists
//   int 21h AH=0Dh  disk reset: every buffer of DOS (and of a disk cache
//                   that hooks it) written to its disk
#pragma once

#include <stdint.h>

enum DosFunction : uint8_t {
    DOS_SET_VECTOR = 0x25,
    DOS_GET_VECTOR = 0x35,
    DOS_OPEN = 0x3D,
    DOS_CLOSE = 0x3E,
    DOS_READ = 0x3F,
    DOS_WRITE = 0x40,
    DOS_DELETE = 0x41,
    DOS_ATTRIBUTES = 0x43,
    DOS_EXIT = 0x4C,
    DOS_RENAME = 0x56,
    DOS_CREATE_NEW = 0x5B,
    DOS_DISK_RESET = 0x0D,
};

enum : uint8_t {
    DOS_OPEN_READ_ONLY = 0x00,       // AL of AH=3Dh
    DOS_GET_ATTRIBUTES = 0x00,       // AL of AH=43h
    DOS_STDOUT = 1,                  // the handle of standard output
};

// File attribute bits, as AH=43h gives them in CX.
enum : uint16_t {
    FILE_READ_ONLY = 0x01,
    FILE_VOLUME_LABEL = 0x08,
    FILE_DIRECTORY = 0x10,
};

struct DosRegs {
    uint16_t ax, bx, cx, dx, di;
};

inline constexpr uint16_t dos_ax(DosFunction function, uint8_t al = 0) {
    return uint16_t(function << 8 | al);
}

// True when DOS reports a failure (carry set); AX then holds the DOS error
// code.  Every pointer the call takes is an offset in the program's own
// segment, which DS and ES both hold.
inline bool dos_call(DosRegs& r) {
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(failed)
                 : "D"(r.di)
                 : "memory");
    return failed;
}

// The same with DS set to another segment for the call: a vector to set,
// a buffer to write that lies outside the program.  The segment comes in a
// register: a stack operand would be read after the push, two bytes off.
inline bool dos_call_ds(DosRegs& r, uint16_t ds) {
    bool failed;
    asm volatile("pushw %%ds\n\t"
                 "movw %w[ds], %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(failed)
                 : "D"(r.di), [ds] "r"(ds)
                 : "memory");
    return failed;
}

// An offset in the program's segment, as DX, DI or a vector take it.
template <typename T>
inline uint16_t near_offset(T* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }
