#include "mpeg/output/raw_writer.h"
#include <algorithm>
#include <cstring>
#include "mpeg/output/output.h"
#include "mpeg/output/picture.h"
#include "mpeg/player/console.h"

namespace torvo {

namespace {

// A line begun in out_room and never made (the run ended inside it) does not go out.
void drop_unmade_line(OutputState& o) {
    if (!o.room_taken) return;
    o.out_buf.resize(std::min(o.room_at, o.out_buf.size()));
    o.room_taken = false;
}

// Where a raw file of `length` bytes ends when cut back to its header and whole frames
// (`length` itself while it holds no more than the header).
uint64_t whole_frames_end(Context& c, uint64_t length) {
    bool true_colour = c.settings.dither == Dither::truecolor;
    uint64_t header = true_colour ? kRawTrueColourHeaderSize : kRawHeaderSize;
    uint64_t frame = uint64_t(std::max(picture_width(c), 0)) * uint64_t(std::max(picture_height(c), 0)) *
                     (true_colour ? 3 : 1);
    if (length <= header || frame == 0) return length;
    return header + (length - header) / frame * frame;
}

// Cuts the last `cut` bytes (less than a frame and a buffer) off the file on disk; DOS
// truncates a file at a write of no bytes.
void cut_raw_file(pc::Dos& dos, uint16_t handle, uint64_t cut) {
    uint8_t none = 0;
    if (cut > 0 && dos.seek(handle, -int32_t(cut), 2).ok()) dos.write(handle, &none, 0);
}

// A raw file the disk could not take whole ends at its last whole frame, so that it plays
// as a shorter file; one without a whole frame is of no use and is removed. A pipe keeps
// what its reader has taken, and a device is never removed.
void end_at_whole_frame(Context& c, uint64_t length) {
    OutputState& o = c.output;
    pc::Dos& dos = c.machine.dos();
    uint16_t handle = uint16_t(o.raw_file);
    o.raw_file = -1;
    o.out_buf.clear();
    uint64_t end = whole_frames_end(c, length);
    uint64_t header = c.settings.dither == Dither::truecolor ? kRawTrueColourHeaderSize : kRawHeaderSize;
    const char* name = c.settings.output_name.c_str();
    if (end <= header) {
        bool ours = dos.same_file(handle, name);
        dos.close(handle);
        if (ours) dos.delete_file(name);
        return;
    }
    cut_raw_file(dos, handle, length - end);
    dos.close(handle);
}

}  // namespace

void close_raw_file_at_whole_frame(Context& c) {
    OutputState& o = c.output;
    if (o.raw_file < 0) return;
    drop_unmade_line(o);
    uint64_t end = whole_frames_end(c, o.bytes_written + o.out_buf.size());
    try {
        if (end >= o.bytes_written) {
            o.out_buf.resize(size_t(end - o.bytes_written));
            flush_out_buf(c);
        } else {
            cut_raw_file(c.machine.dos(), uint16_t(o.raw_file), o.bytes_written - end);
        }
    } catch (const FatalError&) {
        return;  // the disk could take no more: the file is closed at its last whole frame
    }
    o.out_buf.clear();
    c.machine.dos().close(uint16_t(o.raw_file));
    o.raw_file = -1;
}

namespace {

// count bytes to the raw file, in one write.
void write_out(Context& c, const uint8_t* bytes, uint32_t count) {
    OutputState& o = c.output;
    pc::DosResult r = c.machine.dos().write(uint16_t(o.raw_file), bytes, count);
    // A full disk or a closed pipe would otherwise leave a silently truncated file.
    if (o.raw_file < 0 || !r.ok() || r.value != count) {
        if (o.raw_file >= 0) end_at_whole_frame(c, o.bytes_written + (r.ok() ? r.value : 0));
        fatal_error(c, "Couldn't write %s\n", c.settings.output_name.c_str());
    }
    o.bytes_written += count;
}

}  // namespace

void flush_out_buf(Context& c) {
    OutputState& o = c.output;
    drop_unmade_line(o);
    if (o.out_buf.empty()) return;
    write_out(c, o.out_buf.data(), uint32_t(o.out_buf.size()));
    o.out_buf.clear();
}

void out_bytes(Context& c, const uint8_t* bytes, size_t count) {
    OutputState& o = c.output;
    if (o.discard) return;
    while (count > 0) {
        // A whole buffer's worth goes from where it lies: the same writes, without the copy.
        if (o.out_buf.empty() && count >= kOutBufSize) {
            write_out(c, bytes, uint32_t(kOutBufSize));
            bytes += kOutBufSize;
            count -= kOutBufSize;
            continue;
        }
        if (o.out_buf.capacity() < kOutBufSize) o.out_buf.reserve(kOutBufSize);
        size_t n = std::min(count, kOutBufSize - o.out_buf.size());
        const size_t at = o.out_buf.size();
        o.out_buf.resize(at + n);
        std::memcpy(o.out_buf.data() + at, bytes, n);
        bytes += n;
        count -= n;
        if (o.out_buf.size() == kOutBufSize) flush_out_buf(c);
    }
}

uint8_t* out_room(Context& c, size_t count) {
    OutputState& o = c.output;
    if (o.room_taken || o.discard || o.raw_file < 0 || o.out_buf.size() + count > kOutBufSize) return nullptr;
    if (o.out_buf.capacity() < kOutBufSize) o.out_buf.reserve(kOutBufSize);
    const size_t at = o.out_buf.size();
    o.out_buf.resize(at + count);
    o.room_taken = true;
    o.room_at = at;
    return o.out_buf.data() + at;
}

bool out_made(Context& c, const uint8_t* line) {
    OutputState& o = c.output;
    if (!o.room_taken || line != o.out_buf.data() + o.room_at) return false;
    o.room_taken = false;
    if (o.out_buf.size() == kOutBufSize) flush_out_buf(c);
    return true;
}

void out_byte(Context& c, uint8_t byte) { out_bytes(c, &byte, 1); }

void write_raw_header(Context& c, uint16_t width, uint16_t height, bool true_colour) {
    uint8_t header[32] = {'m', 'h', 'w', 'a', 'n', 'h', 0x00, 0x04};
    header[8] = uint8_t(width >> 8);
    header[9] = uint8_t(width);
    header[10] = uint8_t(height >> 8);
    header[11] = uint8_t(height);
    header[12] = true_colour ? 0x00 : 0x01;  // palette entries: 256 or none
    header[13] = 0x00;
    out_bytes(c, header, sizeof header);
}

uint32_t raw_frame_size(Context& c, int width, int height, bool true_colour) {
    if (width <= 0 || height <= 0) fatal_error(c, "Invalid picture size %dx%d\n", width, height);
    return uint32_t(width) * uint32_t(height) * (true_colour ? 3u : 1u);
}

void pad_to_frame(Context& c, uint32_t frame_size, uint32_t header_size) {
    if (c.output.discard) return;
    uint64_t total = c.output.bytes_written + c.output.out_buf.size();
    if (total <= header_size || frame_size == 0) return;
    uint32_t r = uint32_t((total - header_size) % frame_size);
    if (r == 0) return;
    uint8_t fill[4096];
    std::memset(fill, 0x40, sizeof fill);
    for (uint32_t left = frame_size - r; left > 0;) {
        uint32_t n = std::min<uint32_t>(left, sizeof fill);
        out_bytes(c, fill, n);
        left -= n;
    }
}

void pad_frame(Context& c) {
    bool true_colour = c.settings.dither == Dither::truecolor;
    uint32_t frame = raw_frame_size(c, picture_width(c), picture_height(c), true_colour);
    pad_to_frame(c, frame, true_colour ? kRawTrueColourHeaderSize : kRawHeaderSize);
}

void close_output(Context& c) {
    OutputState& o = c.output;
    if (o.raw_file < 0) return;
    flush_out_buf(c);
    c.machine.dos().close(uint16_t(o.raw_file));
    o.raw_file = -1;
}

}  // namespace torvo
