// INT 10h 13h in the graphics modes: the string drawn into video memory with the
// 8x8 character set, foreground from the attribute, background colour 0.
#include "pc/virtual_pc.h"
#include "pc/video/adapter.h"

namespace pc {

namespace {

// Overwrites the whole 8x8 cell, clear bits as 0. A 24-bit pixel gets the colour in all three
// bytes, so it shows gray. In 320x200x8, row 1, column 2 starts at 8 * 320 + 16 = 2576.
void draw_glyph(VideoState& s, int row, int col, uint8_t c, uint8_t colour) {
    const ModeSpec& mode = *s.mode;
    unsigned bytes = mode.bits / 8;
    uint32_t pitch = uint32_t(mode.width) * bytes;
    const uint8_t* glyph = glyph8x8(c);
    // Without this, set_mode would skip its memset and the text would survive a clear.
    s.vram_written = true;
    for (int y = 0; y < 8; ++y) {
        uint8_t* line = s.vram.data() + (uint32_t(row) * 8 + y) * pitch + uint32_t(col) * 8 * bytes;
        for (int x = 0; x < 8; ++x) {
            uint8_t v = (glyph[y] & (0x80 >> x)) ? colour : 0;
            for (unsigned k = 0; k < bytes; ++k) line[x * bytes + k] = v;
        }
    }
}

}  // namespace

void write_string(VideoState& s, Regs& r) {
    const ModeSpec& mode = *s.mode;
    if (mode.bits < 8) return;
    int rows = mode.height / 8, cols = mode.width / 8;
    int row = r.dh, col = r.dl;
    bool with_attributes = r.al & 2;
    uint8_t colour = r.bl;
    uint16_t off = r.bp;
    for (unsigned i = 0; i < r.cx; ++i) {
        uint8_t c = *s.m.far_ptr(r.es, off++);
        // CX counts characters, not bytes; control codes use up an attribute too.
        if (with_attributes) colour = *s.m.far_ptr(r.es, off++);
        switch (c) {
        case '\r': col = 0; continue;
        case '\n': ++row; continue;
        case '\b': if (col > 0) --col; continue;
        case 0x07: continue;
        default: break;
        }
        // Wrapping waits for the next drawn character, so CR LF after a full line skips no row.
        if (col >= cols) {
            col = 0;
            ++row;
        }
        // Nothing scrolls: the rest of the string is dropped, keeping draw_glyph within the frame.
        if (row >= rows) return;
        draw_glyph(s, row, col, c, colour);
        ++col;
    }
}

}  // namespace pc
