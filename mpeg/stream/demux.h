// The demultiplexer: the byte source of the bit reader for an ISO 11172-1 system stream
// or a Video CD track. It walks packs, system headers and packets in file order and
// hands the payload of the first video stream (E0h-EFh) to the bit reader's block;
// audio packets go to the packet sink, when one is set, and everything else is passed over.
#pragma once
#include <cstddef>
#include <cstdint>
#include "mpeg/context.h"

namespace torvo {

constexpr uint32_t kPackStartCode = 0x000001BA;
constexpr uint8_t kEndCode = 0xB9, kPackId = 0xBA, kSystemHeaderId = 0xBB;
constexpr size_t kSectorSize = 2352, kSectorHeader = 24, kSectorData = 2324;

// Takes over input_file from its start: the bytes the bit reader's block holds
// (read_input_start) are read again from there. For a Video CD track, data_start is the
// file offset of its first sector.
void start_system_stream(Context& c, bool video_cd, uint64_t data_start);
// Up to n bytes of the video stream into out; 0 at its end. Ends the program when the
// stream has no video, or an MPEG-2 pack or packet comes before any video.
size_t demux_read(Context& c, uint8_t* out, size_t n);
// The file offset of the byte at offset video_offset of the video stream (one past the
// last byte given for the end of the stream).
int64_t file_offset_of_video(const Context& c, int64_t video_offset);

// The system stream's bytes from the file (in system_source.cpp).
size_t source_read(Context& c, uint8_t* out, size_t n);
uint64_t file_offset_of_system(const SystemState& sys, uint64_t system_offset);

}  // namespace torvo
