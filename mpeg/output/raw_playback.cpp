// Raw picture files played back: palette, frame loop with pause, steps and loop-around,
// and the achieved frame rate.
#include "mpeg/output/raw_playback.h"
#include <algorithm>
#include <new>
#include "mpeg/adapter/adapter.h"
#include "mpeg/output/raw_writer.h"
#include "mpeg/player/console.h"

namespace torvo {

namespace {

// Larger than any frame an MPEG-1 picture can give (4095 x 4095, three bytes a pixel):
// a header asking for more is not a picture file this program wrote.
constexpr uint64_t kMaxFrameBytes = 64ull << 20;

uint16_t open_or_fail(Context& c, const char* file_name, const char* message) {
    pc::DosResult r = c.machine.dos().open(file_name, 0);
    if (!r.ok()) fatal_error(c, "%s", message);
    return uint16_t(r.value);
}

// DOS direct console input; 0 when no key is waiting. When no key can come any more
// (no terminal, window or scripted key left) it is Esc: playback would never end.
uint8_t poll_key(Context& c) {
    uint8_t key = 0;
    if (c.machine.dos().direct_console_input(key)) return key;
    return c.machine.input_exhausted() ? 0x1B : 0;
}

// count bytes of the file from offset on (what is missing stays 0), file closed again.
void read_file_bytes(Context& c, const char* file_name, const char* message, int32_t offset, uint8_t* bytes,
                     uint32_t count) {
    pc::Dos& dos = c.machine.dos();
    uint16_t h = open_or_fail(c, file_name, message);
    // Playback reopens the file and seeks in it: a pipe cannot be played, and its bytes
    // from another place would pass for a header.
    pc::DosResult at = dos.seek(h, offset, 0);
    if (!at.ok() || at.value != uint32_t(offset)) {
        dos.close(h);
        fatal_error(c, "%s", message);
    }
    dos.read(h, bytes, count);
    dos.close(h);
}

[[noreturn]] void end_without_screen(Context& c, const char* message) {
    err_printf(c, "%s", message);
    c.machine.dos().exit(1);
}

// The start of the next vertical retrace (input status 3DAh, bit 3): a frame a display
// refresh, as many as a person can see.
void wait_for_retrace(Context& c) {
    constexpr uint16_t kInputStatus = 0x3DA;
    while (c.machine.in8(kInputStatus) & 0x08) {
    }
    while (!(c.machine.in8(kInputStatus) & 0x08)) {
    }
}

}  // namespace

int read_raw_frame(Context& c, uint16_t handle, uint32_t frame_size) {
    pc::DosResult r = c.machine.dos().read(handle, c.output.raw_frame_buf.data(), frame_size);
    return r.ok() && r.value == frame_size ? 1 : 0;
}

void raw_delay(Context& c, uint16_t delay) {
    if (delay == 0) return;
    uint64_t due = c.machine.now_us() + (uint64_t(delay) * 45 + 5) / 10;
    c.machine.wait_until_us(due, c.machine.now_us());
}

void load_raw_palette(Context& c, const char* file_name) {
    uint8_t palette[768] = {};
    read_file_bytes(c, file_name, "Couldn't open file\n", 32, palette, sizeof palette);
    uint8_t dac_table[768];
    for (size_t i = 0; i < sizeof palette; ++i) dac_table[i] = uint8_t(palette[i] >> 2);
    load_dac(c, dac_table);
}

void play_raw_file(Context& c, const char* file_name, uint32_t bytes_per_line, uint32_t height) {
    pc::Dos& dos = c.machine.dos();
    const ModeInfoBlock& m = c.adapter.display_mode;
    uint32_t header = c.settings.true_colour ? kRawTrueColourHeaderSize : kRawHeaderSize;
    uint32_t frame_size = bytes_per_line * height;
    uint16_t w = uint16_t(std::min<uint32_t>(m.XResolution, bytes_per_line));
    uint16_t n = uint16_t(std::min<uint32_t>(m.YResolution, height));
    uint32_t bytes_per_pixel = c.settings.true_colour ? 3 : 1;  // centred in whole pixels
    uint32_t x_offset = uint32_t(m.XResolution - w) / bytes_per_pixel / 2 * bytes_per_pixel;
    uint32_t y_offset = uint32_t(m.YResolution - n) / 2;
    bool draw = c.settings.adapter != Adapter::none;
    bool paused = false;

    for (;;) {
        uint16_t h = open_or_fail(c, file_name, "Couldn't open input file\n");
        dos.seek(h, int32_t(header), 0);
        for (;;) {
            uint8_t key = poll_key(c);
            if (key != 0 || paused) {
                while (key == 0) key = poll_key(c);  // the machine idles a run of polls
                if (key == 0x0D) {
                    paused = false;
                } else if (key == 0x1B) {
                    dos.close(h);
                    return;
                } else if (key == 0x20) {
                    // Back to the frame before the one on screen, never into the header.
                    paused = true;
                    int64_t pos = int64_t(dos.seek(h, 0, 1).value) - 2 * int64_t(frame_size);
                    dos.seek(h, int32_t(std::max<int64_t>(pos, header)), 0);
                } else {
                    paused = true;
                }
            }
            if (!read_raw_frame(c, h, frame_size)) break;
            if (draw) wait_for_retrace(c);
            raw_delay(c, c.settings.delay);
            if (draw) {
                for (uint32_t i = 0; i < n; ++i)
                    window_copy(c, uint32_t(m.BytesPerScanLine) * (y_offset + i) + x_offset,
                                c.output.raw_frame_buf.data() + size_t(i) * bytes_per_line, w);
            }
            c.output.frames_shown += 1;
        }
        dos.close(h);  // end of the file: from the first frame again
    }
}

void play_raw(Context& c, const char* file_name) {
    uint8_t head[5] = {};
    read_file_bytes(c, file_name, "Couldn't open input file\n", 8, head, sizeof head);
    uint32_t width = uint32_t(head[0] << 8 | head[1]);
    uint32_t height = uint32_t(head[2] << 8 | head[3]);
    c.settings.true_colour = head[4] == 0 ? 1 : 0;
    uint32_t bytes_per_line = width * (c.settings.true_colour ? 3 : 1);

    if (width == 0 || height == 0) end_without_screen(c, "Invalid picture size in raw file\n");
    uint64_t frame_size = uint64_t(bytes_per_line) * height;
    if (frame_size > kMaxFrameBytes) end_without_screen(c, "Out of memory\n");
    try {
        c.output.raw_frame_buf.assign(size_t(frame_size), 0);
    } catch (const std::bad_alloc&) {
        end_without_screen(c, "Out of memory\n");
    }

    // With no adapter (a raw file named with a second file and no -s) the frames are
    // read and counted but the screen is left alone.
    bool screen = c.settings.adapter != Adapter::none;
    if (screen) {
        set_graphics_mode(c, int(width), int(height));
        if (!c.settings.true_colour) load_raw_palette(c, file_name);
    }
    uint64_t start = c.machine.now_us();
    play_raw_file(c, file_name, bytes_per_line, height);
    uint64_t elapsed = c.machine.now_us() - start;
    if (screen) call_video_bios(c, 0x0003, 0, 0, 0, 0);
    c.settings.display_active = false;

    // Truncated to one decimal; a run too short for the clock reports 0.0.
    uint64_t tenths = elapsed ? uint64_t(c.output.frames_shown) * 10000000ull / elapsed : 0;
    out_printf(c, "%d.%d frames/s", int(tenths / 10), int(tenths % 10));
}

}  // namespace torvo
