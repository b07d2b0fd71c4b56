// The demultiplexer's state: an ISO 11172-1 system stream (a plain .mpg file, or the data
// fields of a Video CD track's sectors) from which the bit reader takes the payload of
// one video stream.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace torvo {

// A packet of a stream other than the decoded video (an audio stream), as the
// demultiplexer meets it on its way through the file.
struct SystemPacket {
    uint8_t stream_id = 0;         // C0h-DFh for audio
    bool has_pts = false, has_dts = false;
    uint64_t pts = 0, dts = 0;     // 33-bit, 90 kHz
    const uint8_t* data = nullptr; // the payload, valid during the call only
    size_t size = 0;
    uint64_t file_offset = 0;      // of the packet start code
};
using PacketSink = std::function<void(const SystemPacket&)>;

struct SystemState {
    bool active = false;           // the bit reader's bytes come from here
    bool video_cd = false;         // the file is RIFF/CDXA sectors

    // The file: bytes read before the kind was known are taken first.
    std::vector<uint8_t> initial;
    size_t initial_pos = 0;
    uint64_t data_start = 0;       // file offset of the first sector (Video CD)
    std::vector<uint8_t> sector;   // one raw sector (Video CD)
    size_t sector_pos = 0, sector_len = 0;

    // System stream bytes; buf[0] is at system-stream offset buf_offset.
    std::vector<uint8_t> buf;
    size_t pos = 0, len = 0;
    uint64_t buf_offset = 0;
    bool source_end = false;       // no more bytes after buf[len - 1]

    int video_id = -1;             // stream_id of the decoded video, once found
    bool has_video_pts = false;    // the first PTS of that stream, once met (the sound's reference)
    uint64_t first_video_pts = 0;
    bool pack_seen = false;
    bool ended = false;            // end code, or the file's end
    size_t payload_left = 0;       // of the current video packet
    uint64_t video_delivered = 0;  // video bytes handed to the bit reader

    // Where the video bytes came from: a video offset and the system-stream offset of
    // the same byte at the start of each packet's payload (for the bytes the bit reader
    // may still hold).
    struct Segment {
        uint64_t video, system;
    };
    std::vector<Segment> segments;

    // Receives every audio packet when set; the video decoder is the only other reader.
    PacketSink packet_sink;
};

}  // namespace torvo
