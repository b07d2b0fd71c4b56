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
// Room for a line of `count` bytes made in place at the end of the pending bytes, with
// nothing else written until out_made takes it: the bytes and every write are those of
// out_bytes, without the copy. nullptr where the line would not fit before the next write
// (out_bytes splits it there), a line is in the room already, or nothing is written.
uint8_t* out_room(Context& c, size_t count);
// True when `line` is the one in the room, now made; false for any other line.
bool out_made(Context& c, const uint8_t* line);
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
