// Byte-string and number utilities for messages and command lines.
#include "doslib/library.h"

namespace doslib {

namespace {
const uint8_t* bytes(const void* p) { return static_cast<const uint8_t*>(p); }
// A negative text_length counts as empty; cast directly it would become a huge size.
size_t length_of(const Library& lib) { return lib.text_length > 0 ? size_t(lib.text_length) : 0; }
}  // namespace

void copy_bytes(Library& lib, const void* source, void* destination) {
    // Forward, byte by byte: an overlapping copy repeats the way the string move did.
    const uint8_t* s = bytes(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    // With destination one byte past source and a length of 3, "abcd" becomes "aaaa".
    for (size_t i = 0, n = length_of(lib); i < n; ++i) d[i] = s[i];
}

uint16_t find_byte(Library& lib, const void* text, uint8_t byte) {
    const uint8_t* t = bytes(text);
    size_t n = length_of(lib), i = 0;
    while (i < n && t[i] != byte) ++i;
    return uint16_t(i);
}

void trim_right(Library& lib, const void* text) {
    const uint8_t* t = bytes(text);
    size_t n = length_of(lib);
    while (n > 0 && t[n - 1] == ' ') --n;
    // The result replaces the operand, so a caller that needs the full length again must set it
    // anew. All blanks give 0.
    lib.text_length = int16_t(n);
}

bool compare_text(Library& lib, const void* a, const void* b) {
    const uint8_t *x = bytes(a), *y = bytes(b);
    for (size_t i = 0; i < lib.pattern_length; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

bool find_text(Library& lib, const void* area, const void* pattern) {
    const uint8_t* a = bytes(area);
    size_t n = lib.search_length, m = lib.pattern_length;
    // An empty area fails even for an empty pattern, as this test comes before the one for m.
    if (n == 0 || m > n) return false;
    if (m == 0) {
        lib.search_length = 0;
        return true;
    }
    uint8_t first = bytes(pattern)[0];
    // The last start tried is n - m: an area of 5 and a pattern of 3 allow positions 0 to 2.
    for (size_t i = 0; i + m <= n; ++i) {
        if (a[i] == first && compare_text(lib, a + i, pattern)) {
            // The area length is overwritten by the position, so it must be set again before
            // another search.
            lib.search_length = uint16_t(i);
            return true;
        }
    }
    return false;
}

int find_option(Library& lib, char letter, int from) {
    uint8_t* c = lib.command_copy;
    for (int i = from < 0 ? 0 : from; i < 255; ++i) {
        c[i] = upper_case(c[i]);
        c[i + 1] = upper_case(c[i + 1]);
        // The letter itself is not converted, so callers must pass it in upper case to match the
        // upper-cased copy.
        if ((c[i] == '/' || c[i] == '-') && c[i + 1] == uint8_t(letter)) return i;
    }
    return -1;
}

uint16_t parse_number(Library&, const char* text, int max_digits) {
    uint16_t value = 0;
    // The digit limit is tested before the byte is read. No digits give 0; "70000" with five
    // digits allowed wraps to 4464.
    for (int taken = 0; taken < max_digits && text[taken] >= '0' && text[taken] <= '9'; ++taken)
        value = uint16_t(value * 10 + (text[taken] - '0'));
    return value;
}

char* format_decimal(Library&, uint16_t value, char* last) {
    // The body runs once even for 0, which gives "0". For 305 it stores 5, 0, 3 backwards from
    // last and returns last - 2. No NUL is added, and the largest value needs five bytes.
    do {
        *last-- = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return last + 1;
}

}  // namespace doslib
