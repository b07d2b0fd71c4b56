// Where a run of variable-length codes takes its bits from. StreamBits is the bit reader
// itself, topped up after every code. WindowBits reads a copy of its window alone and
// puts it back once: made only where the window holds every bit the codes can take, it
// consumes the same bits and saves the top-up after each code.
#pragma once
#include <cstdint>
#include "mpeg/decode/vlc_tables.h"
#include "mpeg/stream/bitreader.h"

namespace torvo {

struct StreamBits {
    Context& c;
    uint32_t show(int n) const { return showbits(c, n); }
    void skip(int n) { flushbits(c, n); }
    uint32_t get(int n) { return getbits(c, n); }
    uint32_t get1() { return get1bit(c); }
};

struct WindowBits {
    Context& c;
    uint64_t window;
    int used = 0;
    explicit WindowBits(Context& context) : c(context), window(context.stream.window) {}
    uint32_t show(int n) const { return uint32_t(window >> (64 - n)); }
    void skip(int n) { window <<= n, used += n; }
    uint32_t get(int n) {
        const uint32_t v = show(n);
        skip(n);
        return v;
    }
    uint32_t get1() { return get(1); }
    // The bits taken so far consumed from the reader.
    void done() {
        c.stream.window = window;
        c.stream.nbits -= used;
        top_up(c);
    }
};

// Reports an invalid code (unless -q) and sets decode_error; returns value.
int16_t invalid_code(Context& c, const char* message, int16_t value);

// A motion_code: at most 11 bits.
template <class Bits>
int16_t motion_code(Context& c, Bits& b) {
    if (b.get1()) return 0;
    const uint32_t v = b.show(9);
    vlc_pair p;
    if (v >= 64) p = motion_short[v >> 6];
    else if (v >= 24) p = motion_mid[v >> 3];
    else if (v >= 12) p = motion_long[v - 12];
    else return invalid_code(c, "Invalid motion_vector code\n", 0);
    b.skip(p.length);
    return b.get1() ? int16_t(-p.value) : int16_t(p.value);
}

inline constexpr const char* kDcLumInvalid = "Invalid Huffman code in DC lum. length\n";
inline constexpr const char* kDcChromInvalid = "Invalid Huffman code in DC chrom. length\n";

// A dc_dct_differential: its size code, the next `peek` bits looked up in sizes (message
// when it is invalid), then as many bits as the size: at most 16 in all.
template <class Bits>
[[gnu::always_inline]] inline int16_t dc_differential(Context& c, Bits& b, const vlc_pair* sizes, int peek,
                                                   const char* message) {
    const vlc_pair p = sizes[b.show(peek)];
    if (p.value < 0) return invalid_code(c, message, 0);
    b.skip(p.length);
    if (p.value == 0) return 0;
    const int size = p.value;
    const int v = int(b.get(size));
    return int16_t((v & (1 << (size - 1))) ? v : v - ((1 << size) - 1));
}

}  // namespace torvo
