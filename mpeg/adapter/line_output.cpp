// Picture lines into display memory through the 64 KB window, bank by bank.
#include <cstring>
#include "mpeg/adapter/adapter.h"

namespace torvo {

void copy_far_words(AdapterState& a, const uint8_t* source, uint8_t* destination, uint16_t count) {
    if (count & 1) {
        *destination++ = *source++;
        a.byte_moves += 1;
    }
    // An odd count of 7 has moved one byte by now; the other 6 count as 3 words.
    std::memcpy(destination, source, size_t(count / 2) * 2);
    a.word_moves += count / 2;
}

void copy_far_bytes(AdapterState& a, const uint8_t* source, uint8_t* destination, uint16_t count) {
    std::memcpy(destination, source, count);
    a.byte_moves += count;
}

static void copy_to_window(Context& c, const uint8_t* source, uint16_t window_offset, uint16_t count) {
    // Zero arrives here when window_copy's first part already took the whole line.
    if (count == 0) return;
    uint8_t* destination = c.machine.far_ptr(c.adapter.window_segment, window_offset);
    if (c.settings.byte_transfers) copy_far_bytes(c.adapter, source, destination, count);
    else copy_far_words(c.adapter, source, destination, count);
}

void window_copy(Context& c, uint32_t offset, const uint8_t* source, uint16_t count) {
    const ModeInfoBlock& m = c.adapter.display_mode;
    uint16_t granularity = m.WinGranularity ? m.WinGranularity : 64;
    // The offset in KB divided by the bank step. Offset 130560 with 64 KB steps is 127 / 64, bank
    // 1, and start becomes 65024.
    uint16_t bank = uint16_t(uint16_t(offset >> 10) / granularity);
    uint16_t start = uint16_t(uint16_t(offset) - uint16_t(uint16_t(bank * granularity) << 10));
    // A 64 KB window shifts to 65536, which wraps to 0 in 16 bits; subtracting start wraps back to
    // the right value, here 512.
    uint16_t room = uint16_t(uint16_t(m.WinSize << 10) - start);
    set_bank(c, bank);
    // Compared in 32 bits, where a 64 KB window stays 65536. In the example 640 bytes do not fit:
    // 512 go to bank 1 and 128 to the start of bank 2.
    if (uint32_t(start) + count <= uint32_t(m.WinSize) * 1024) {
        copy_to_window(c, source, start, count);
        return;
    }
    // A window smaller than the granularity step (no BIOS should report one) must not
    // make the first part longer than the line.
    if (room > count) room = count;
    copy_to_window(c, source, start, room);
    set_bank(c, uint16_t(bank + 1));
    copy_to_window(c, source + room, 0, uint16_t(count - room));
}

void screen_write(Context& c, const uint8_t* line, int row) {
    const AdapterState& a = c.adapter;
    row += a.y_offset;
    // A 240-row picture on 200 rows has y_offset -20, so its first and last 20 rows are dropped.
    if (row < 0 || row >= a.display_mode.YResolution) return;
    uint32_t offset = uint32_t(a.display_mode.BytesPerScanLine) * uint32_t(row);
    // A picture too wide is cropped on the left by advancing the source instead: 352 pixels on 320
    // give x_offset -16, and line_bytes is then the screen width.
    if (a.x_offset >= 0) offset += uint32_t(a.x_offset);
    else line += -a.x_offset;
    window_copy(c, offset, line, a.line_bytes);
}

}  // namespace torvo
