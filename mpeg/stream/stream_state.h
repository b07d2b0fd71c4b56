// The stream syntax's state: the bit reader over the input file and stream_params,
// the header values the decoder and the output read.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>
#include "mpeg/stream/system_state.h"

namespace torvo {

// Header values kept from the stream; every other header field is read, traced and dropped.
struct StreamParams {
    int16_t horizontal_size = 0;
    int16_t vertical_size = 0;
    int16_t picture_rate = 0;              // 4-bit code of the last sequence header
    int16_t intra_quantizer_matrix[64] = {};      // natural (row-major) order
    int16_t non_intra_quantizer_matrix[64] = {};
    uint32_t matrix_serial = 0;            // counts the sequence headers that set the two
    int16_t pict_type = 0;                 // 1 I, 2 P, 3 B, 4 D; others as read
    int16_t full_forw = 0;
    int16_t forw_r_size = 0;               // forward_f_code - 1
    int16_t full_back = 0;
    int16_t back_r_size = 0;               // backward_f_code - 1
    int16_t quant_scale = 0;
};

// The reader behaves exactly like a 32-bit window refilled one bit at a time from a
// byte stream, with at most four zero bytes supplied past the end of the file for
// the whole run. Here the window is 64 bits wide and refilled by whole bytes from
// large blocks; positions and the end-of-file point are derived from byte counts.
struct StreamState {
    StreamState() = default;
    StreamState(const StreamState&) = delete;
    StreamState& operator=(const StreamState&) = delete;

    int32_t input_file = -1;               // DOS handle of the stream

    // Next unconsumed bits, left-aligned; bits below the valid ones are the stream's
    // own following bits or zero. At rest at least 40 bits are valid, or the file's
    // end has been found.
    uint64_t window = 0;
    int nbits = 0;                         // valid bits in window
    uint64_t loaded = 0;                   // bytes moved into the window so far

    // Block buffer over the file.
    std::vector<uint8_t> block;
    size_t block_pos = 0, block_len = 0;
    uint64_t file_read = 0;                // bytes read from the file into block
    bool at_eof = false;                   // the file's end has been found
    uint64_t file_size = 0;                // valid once at_eof
    // Bytes the window may ever hold: the file (at least 4, the first four being
    // read without an end test) plus the four zero bytes. Unlimited until at_eof.
    uint64_t load_limit = std::numeric_limits<uint64_t>::max();
    // A reader over bytes in memory (initbits_memory): zeros follow them for ever, so a
    // look for a start code stops where they end (see past_memory).
    bool in_memory = false;
    // Bytes read from the file beyond the block (peek_bytes), served before any further
    // read; ahead_eof: the read after them found the end of the file.
    std::vector<uint8_t> ahead;
    size_t ahead_pos = 0;
    bool ahead_eof = false;
    // A system stream or Video CD track: the blocks are its video payload.
    SystemState system;

    StreamParams stream_params;
    // A picture header has been read: the picture size is fixed from now on, and the
    // end of the file where the next header belongs is the end of the sequence.
    bool picture_read = false;
    bool size_change_reported = false;
};

}  // namespace torvo
