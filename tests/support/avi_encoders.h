// Frame encoders for test fixtures: RLE8 and 8-bit Video 1 frames made from a picture of
// palette indices, optionally against the previous picture (unchanged pixels skipped).
// Pictures are stored bottom row first: pixel (row, column) at row * width + column.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace avi_encoders {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // bottom row first
    uint8_t at(int row, int column) const { return pixels[size_t(row) * width + column]; }
};

struct Rle8Options {
    bool end_of_bitmap = true;  // end with 00 01 (else the frame ends after `height` rows)
    int min_delta = 4;          // unchanged pixels in a row worth a delta escape
};

// Encoded runs for repeats, absolute runs (odd and even, padded) for literals of three
// or more, deltas over unchanged pixels and rows, end of line after each row.
std::vector<uint8_t> encode_rle8(const Picture& picture, const Picture* previous = nullptr,
                                 Rle8Options options = {});

// Skip codes for unchanged blocks, 1-colour, 2-colour and 8-colour blocks. Throws
// std::invalid_argument for a block that none of them codes exactly, or for a size
// that is not a multiple of 4.
std::vector<uint8_t> encode_video1(const Picture& picture, const Picture* previous = nullptr,
                                   bool trailing_skip = true);

// An uncompressed frame: rows bottom first, each padded to a multiple of 4 bytes.
std::vector<uint8_t> encode_dib(const Picture& picture);

}  // namespace avi_encoders
