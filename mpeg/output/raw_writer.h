// The buffered writer of the raw picture file.
#pragma once
#include <cstddef>
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

constexpr size_t kOutBufSize = 64 * 1024;
constexpr uint32_t kRawHeaderSize = 800;           // 8-bit file: header and palette
constexpr uint32_t kRawTrueColourHeaderSize = 32;

void out_bytes(Context& c, const uint8_t* bytes, size_t count);
void flush_out_buf(Context& c);
// A run stopped in the middle of a frame (a Ctrl-Break): the raw file keeps its header and
// whole frames, the buffered ones written out, and is closed.
void close_raw_file_at_whole_frame(Context& c);
// Bytes 0-31 of the file: magic, 4, width, height, palette entries, zeros.
void write_raw_header(Context& c, uint16_t width, uint16_t height, bool true_colour);
// 40h bytes until the data after the header is a whole number of frames.
void pad_to_frame(Context& c, uint32_t frame_size, uint32_t header_size);
// Picture bytes of one frame; fatal for a picture of no pixels.
uint32_t raw_frame_size(Context& c, int width, int height, bool true_colour);

}  // namespace torvo
