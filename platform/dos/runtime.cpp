// The few library functions that g++ calls on its own for copies, fills
// and comparisons of memory, even in freestanding code.  There is no
// 16-bit C library; each is one string instruction.  The start-up leaves
// the direction flag clear and ES equal to DS, as these rely on.
//
// No I/O ports, BIOS or DOS calls.
#include <stddef.h>

extern "C" {

void* memcpy(void* dest, const void* src, size_t n) {
    void* d = dest;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
    return dest;
}

void* memset(void* dest, int value, size_t n) {
    void* d = dest;
    asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
    return dest;
}

// An overlapping copy to a higher address runs from the top down.
void* memmove(void* dest, const void* src, size_t n) {
    if (dest <= src || static_cast<const char*>(src) + n <= dest) return memcpy(dest, src, n);
    void* d = static_cast<char*>(dest) + n - 1;
    const void* s = static_cast<const char*>(src) + n - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
    return dest;
}

int memcmp(const void* a, const void* b, size_t n) {
    if (n == 0) return 0;
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    asm volatile("repe cmpsb" : "+S"(x), "+D"(y), "+c"(n) : : "memory", "cc");
    return int(x[-1]) - int(y[-1]);
}

}  // extern "C"
