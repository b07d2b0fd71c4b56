// The picture output's state: palette, dither tables and error buffers, the raw file
// writer and raw playback.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace torvo {

// An allocator whose elements are left as they are when a vector grows: the raw file's
// buffer grows by a line that is then made in place.
template <class T>
struct Uninitialised : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = Uninitialised<U>;
    };
    Uninitialised() = default;
    template <class U>
    Uninitialised(const Uninitialised<U>&) {}
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

struct OutputState {
    std::array<uint8_t, 768> palette{};    // red, green, blue per entry, 0-255
    std::array<uint8_t, 768> dac_table{};  // the same >> 2, as the DAC takes it

    // Raw file writer. Bytes are counted rather than asked of the file, so that a pipe
    // or /dev/null works as an output.
    int32_t raw_file = -1;                 // DOS handle, set when the file is created
    std::vector<uint8_t, Uninitialised<uint8_t>> out_buf;  // pending bytes, at most kOutBufSize
    bool room_taken = false;                // its bytes from room_at are a line out_room gave
    size_t room_at = 0;
    uint64_t bytes_written = 0;            // bytes handed to the file so far
    // The raw file is the NUL device: without a screen its lines are not made, and no
    // byte is written or padded.
    bool discard = false;

    // Ordered dither tables, built at its first call.
    bool ordered_ready = false;
    std::vector<uint8_t> luma_quant;       // index i + 8 for i = -8..263
    std::vector<uint8_t> chroma_quant;     // index i + 32 for i = -32..287
    std::vector<uint8_t> ordered_phases;   // per dither phase: luma, Cb and Cr parts

    // Error buffers of the diffusion dithers, cleared once at their first call.
    std::vector<int16_t> fs2_err_y, fs2_err_cb, fs2_err_cr;  // horizontal_size entries
    std::vector<int16_t> fs4_err_y, fs4_err_cb, fs4_err_cr;  // horizontal_size + 2 entries

    // A picture line when there is no screen line buffer.
    std::vector<uint8_t> scratch_line;
    // The lines of the picture going out, converted at once on the worker threads by a
    // method whose lines depend only on their own rows: ahead_rows of them (0: none),
    // ahead_bytes each.
    std::vector<uint8_t> ahead;
    int ahead_rows = 0;
    size_t ahead_bytes = 0;
    int rows_sent_ahead = 0;  // rows already in the raw file, sent with the whole picture

    // Screen pacing: machine time (us) at which the last picture started on screen.
    bool paced = false;
    uint64_t last_picture_us = 0;
    int last_output_row = 1 << 30;         // first row of the latest output_rows call

    // Raw playback.
    std::vector<uint8_t> raw_frame_buf;
    uint32_t frames_shown = 0;
};

}  // namespace torvo
