#include "mpeg/stream/bitreader.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include "mpeg/player/console.h"
#include "mpeg/stream/demux.h"

namespace torvo {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr uint64_t kZeroBytes = 4;   // supplied past the end of the file, once per run

// The byte at index st.loaded of the stream as the window sees it: the file's bytes,
// FFh for any of the first four the file lacks, then zeros.
void read_block(Context& c) {
    StreamState& st = c.stream;
    if (st.block.empty()) st.block.resize(kBlockSize);
    st.block_pos = st.block_len = 0;
    pc::DosResult r{true, 0};
    if (st.ahead_pos < st.ahead.size()) {
        const size_t n = std::min(st.block.size(), st.ahead.size() - st.ahead_pos);
        std::memcpy(st.block.data(), st.ahead.data() + st.ahead_pos, n);
        st.ahead_pos += n;
        if (st.ahead_pos == st.ahead.size()) st.ahead.clear(), st.ahead_pos = 0;
        r = {false, uint32_t(n)};
    } else if (st.ahead_eof) {
        // the end of the file, found by peek_bytes
    } else if (st.system.active)
        r = {false, uint32_t(demux_read(c, st.block.data(), st.block.size()))};
    else if (st.input_file >= 0)
        r = c.machine.dos().read(uint16_t(st.input_file), st.block.data(), uint32_t(st.block.size()));
    // A read error counts as the end of the file.
    if (r.ok() && r.value > 0) {
        st.block_len = r.value;
        st.file_read += r.value;
    } else {
        st.at_eof = true;
        st.file_size = st.file_read;
        st.load_limit = std::max<uint64_t>(st.file_size, 4) + kZeroBytes;
    }
}

uint8_t next_byte(Context& c) {
    StreamState& st = c.stream;
    if (st.block_pos == st.block_len && !st.at_eof) read_block(c);
    if (st.block_pos < st.block_len) return st.block[st.block_pos++];
    return st.loaded < 4 ? 0xFF : 0x00;
}

[[noreturn]] void end_of_file(Context& c) {
    err_printf(c, "pos=%ld\n", long(input_position(c, int64_t(c.stream.file_size))));
    throw FatalError{"EOF\n", true};
}

}  // namespace

size_t read_input_start(Context& c, uint8_t* out, size_t n) {
    StreamState& st = c.stream;
    if (st.file_read == 0 && !st.at_eof) read_block(c);
    n = std::min(n, st.block_len);
    std::copy(st.block.begin(), st.block.begin() + std::ptrdiff_t(n), out);
    return n;
}

void initbits(Context& c) {
    // The block and the file position stay as read_input_start left them.
    StreamState& st = c.stream;
    st.block_pos = 0;
    st.window = 0;
    st.nbits = 0;
    st.loaded = 0;
    refill_window(c);
}

void refill_window(Context& c) {
    StreamState& st = c.stream;
    while (st.nbits <= 56 && st.loaded < st.load_limit) {
        if (st.block_len - st.block_pos >= 8) {
            take_whole_bytes(st);
            break;
        }
        uint8_t byte = next_byte(c);
        st.window |= uint64_t(byte) << (56 - st.nbits);
        st.nbits += 8;
        st.loaded += 1;
    }
    // Only past the last zero byte can fewer than 32 bits remain.
    if (st.nbits < 32) end_of_file(c);
}

void next_start_code(Context& c) {
    flushbits(c, c.stream.nbits & 7);
    while (showbits(c, 24) != 1 && !past_memory(c)) flushbits(c, 8);
}

bool find_start_code(Context& c) {
    StreamState& st = c.stream;
    flushbits(c, st.nbits & 7);
    while (showbits(c, 24) != 1) {
        if (st.at_eof && bit_position(c) + 8 > 8 * (st.load_limit - kZeroBytes)) return false;
        flushbits(c, 8);
    }
    return true;
}

bool peek_bytes(Context& c, std::vector<uint8_t>& out, size_t n, size_t skip) {
    StreamState& s = c.stream;
    if (s.at_eof || s.input_file < 0 || (s.nbits & 7) != 0) return false;
    const size_t in_window = size_t(s.nbits) / 8, in_block = s.block_len - s.block_pos;
    n += skip;  // from here on, counted from the reader's position
    while (!s.ahead_eof && in_window + in_block + s.ahead.size() - s.ahead_pos < n) {
        // The bytes the blocks have taken go once they are half of the buffer: one look
        // ahead after another, never all taken, would otherwise keep the whole file.
        if (s.ahead_pos > 0 && 2 * s.ahead_pos >= s.ahead.size()) {
            s.ahead.erase(s.ahead.begin(), s.ahead.begin() + long(s.ahead_pos));
            s.ahead_pos = 0;
        }
        const size_t old = s.ahead.size();
        s.ahead.resize(old + kBlockSize);
        pc::DosResult r;
        try {
            // A system stream's video payload, as read_block would take it.
            if (s.system.active) r = {false, uint32_t(demux_read(c, s.ahead.data() + old, kBlockSize))};
            else r = c.machine.dos().read(uint16_t(s.input_file), s.ahead.data() + old, uint32_t(kBlockSize));
        } catch (...) {
            s.ahead.resize(old);  // a break during the read: nothing was added
            throw;
        }
        const size_t got = r.ok() ? r.value : 0;
        s.ahead.resize(old + got);
        if (got == 0) s.ahead_eof = true;
    }
    // Bytes k..: those still in the window, then the block's, then the ones read ahead.
    const size_t want = std::min(n, in_window + in_block + s.ahead.size() - s.ahead_pos);
    for (size_t k = skip + out.size(); k < std::min(want, in_window); ++k)
        out.push_back(uint8_t(s.window >> (56 - 8 * k)));
    auto append = [&](const uint8_t* from, size_t first, size_t count) {
        const size_t k = skip + out.size();
        if (k >= want || k >= first + count) return;
        const size_t past = k - first, take = std::min(count - past, want - k);
        out.insert(out.end(), from + past, from + past + take);
    };
    append(s.block.data() + s.block_pos, in_window, in_block);
    append(s.ahead.data() + s.ahead_pos, in_window + in_block, s.ahead.size() - s.ahead_pos);
    return true;
}

void skip_bits(Context& c, uint64_t n) {
    StreamState& st = c.stream;
    if (n > uint64_t(st.nbits) + 64 && (st.nbits & 7) == 0) {
        n -= uint64_t(st.nbits);
        st.window = 0;
        st.nbits = 0;
        for (;;) {
            const size_t k = size_t(std::min<uint64_t>(n / 8, st.block_len - st.block_pos));
            st.block_pos += k;
            st.loaded += k;
            n -= 8 * uint64_t(k);
            if (n < 64 || st.at_eof) break;
            read_block(c);
        }
        refill_window(c);
    }
    for (; n > 32; n -= 32) flushbits(c, 32);
    flushbits(c, int(n));
}

void initbits_memory(Context& c, const uint8_t* bytes, size_t n) {
    StreamState& s = c.stream;
    s.block.assign(bytes, bytes + n);
    s.block_pos = 0;
    s.block_len = n;
    s.at_eof = true;
    s.in_memory = true;
    s.load_limit = std::numeric_limits<uint64_t>::max();
    s.window = 0;
    s.nbits = 0;
    s.loaded = 0;  // at least 8 bytes: none is ever taken one by one as an empty file's FFh
    refill_window(c);
}

int64_t input_position(const Context& c, int64_t stream_offset) {
    return c.stream.system.active ? file_offset_of_video(c, stream_offset) : stream_offset;
}

int64_t file_position(const Context& c) {
    const StreamState& st = c.stream;
    uint64_t fetched = (bit_position(c) + 39) / 8;
    if (st.at_eof) fetched = std::min(fetched, st.file_size);
    return int64_t(fetched);
}

}  // namespace torvo
