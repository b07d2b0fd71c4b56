// The bit reader: the stream's bits, most significant first, with the next 32 always
// visible. showbits / flushbits / getbits / get1bit are the decoder's hot path.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>
#include "mpeg/context.h"

namespace torvo {

// The first bytes of input_file (up to n, fewer if the file is shorter), read into the
// reader's block so that they are not read twice: a pipe cannot be rewound.
size_t read_input_start(Context& c, uint8_t* out, size_t n);
// Starts reading input_file from its start.
void initbits(Context& c);
// To the next byte boundary, then whole bytes until the next 24 bits are 000001h.
void next_start_code(Context& c);
// As next_start_code, but returns false instead of ending the program when the file
// ends before a start code prefix.
bool find_start_code(Context& c);
// Bytes fetched from the file so far, as the traces and the end-of-file message count
// them (in 64 bits: a host file may pass 2 GB).
int64_t file_position(const Context& c);
// The offset in the input file of the byte at stream_offset of the video stream: the
// same number for an elementary stream, where the payload lies for a system stream.
int64_t input_position(const Context& c, int64_t stream_offset);
// The bytes of the video stream (a system stream's video payload) from `skip` bytes
// after the reader's position, which must be a byte boundary, appended to out until it
// holds n (fewer where the stream ends first), without consuming any: what is read for
// them is kept for the reader. False when the bytes cannot be looked at this way (the
// end already reached).
bool peek_bytes(Context& c, std::vector<uint8_t>& out, size_t n, size_t skip = 0);
// A reader over n >= 8 bytes in memory (a slice for a worker): zeros follow them, and
// no end of file is ever reported.
void initbits_memory(Context& c, const uint8_t* bytes, size_t n);
// Moves the reader n bits on, over bytes the file is known to hold (looked at with
// peek_bytes): whole bytes are stepped over in the block rather than shifted through
// the window.
void skip_bits(Context& c, uint64_t n);
// Bit position of the next unconsumed bit from the start of the file.
inline uint64_t bit_position(const Context& c) { return 8 * c.stream.loaded - uint64_t(c.stream.nbits); }
// A reader over memory has passed its bytes and the four after them: a start code looked
// for there would never come.
inline bool past_memory(const Context& c) {
    return c.stream.in_memory && bit_position(c) > 8 * (uint64_t(c.stream.block_len) + 4);
}

// Out-of-line parts of the fast operations below.
void refill_window(Context& c);   // ends the program when more bits are consumed than exist

// As many whole bytes from the block as fit in the window (at least 8 must be left in
// the block), loaded as one big-endian word. The bits of a partial byte below them are
// the stream's own and are laid in again, unchanged, by the next refill.
// The window and its count are the reader's own or a copy that a decoding loop keeps.
inline void take_whole_bytes(StreamState& st, uint64_t& window, int& nbits) {
    uint64_t word;
    std::memcpy(&word, st.block.data() + st.block_pos, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    window |= word >> nbits;
    int take = (64 - nbits) >> 3;
    st.block_pos += size_t(take);
    st.loaded += uint64_t(take);
    nbits += take * 8;
}
inline void take_whole_bytes(StreamState& st) { take_whole_bytes(st, st.window, st.nbits); }

// Tops up the window once fewer than 40 bits are valid; the common case, eight bytes or
// more left in the block, needs no end-of-file test and is done in line. The second form
// tops up a copy of the window and its count, the reader's own being out of date.
inline void top_up(Context& c) {
    StreamState& st = c.stream;
    if (st.nbits >= 40) return;
    if (st.block_len - st.block_pos >= 8) take_whole_bytes(st);
    else refill_window(c);
}
inline void top_up(Context& c, uint64_t& window, int& nbits) {
    if (nbits >= 40) return;
    StreamState& st = c.stream;
    if (st.block_len - st.block_pos >= 8) {
        take_whole_bytes(st, window, nbits);
        return;
    }
    st.window = window, st.nbits = nbits;
    refill_window(c);
    window = st.window, nbits = st.nbits;
}

// The next n bits (1-32), right-aligned; consumes nothing.
inline uint32_t showbits(Context& c, int n) {
    return uint32_t(c.stream.window >> (64 - n));
}

// Consumes n bits (0-32).
inline void flushbits(Context& c, int n) {
    StreamState& st = c.stream;
    st.window <<= n;
    st.nbits -= n;
    top_up(c);
}

inline uint32_t getbits(Context& c, int n) {
    uint32_t v = showbits(c, n);
    flushbits(c, n);
    return v;
}

// One bit. It shares the zero-byte allowance with flushbits: were a byte it brings in
// past the end of the file fatal at once, a stream without an end code would fail
// inside its last macroblock, whose bits are all there.
inline uint32_t get1bit(Context& c) {
    StreamState& st = c.stream;
    uint32_t bit = uint32_t(st.window >> 63);
    st.window <<= 1;
    st.nbits -= 1;
    top_up(c);
    return bit;
}

}  // namespace torvo
