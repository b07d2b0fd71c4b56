// The VESA BIOS Extension 1.2: controller and mode information, mode set and query,
// and the window function (through INT 10h and through the far WinFuncPtr).
#include <cstring>
#include "pc/virtual_pc.h"
#include "pc/video/adapter.h"

namespace pc {

namespace {

constexpr uint16_t kOk = 0x004F, kFailed = 0x014F;

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The 256 bytes at ES:DI, written through far pointers (each valid for 64 KB).
void store_block(VideoState& s, uint16_t seg, uint16_t off, const uint8_t (&block)[256]) {
    for (unsigned i = 0; i < 256; ++i) *s.m.far_ptr(seg, uint16_t(off + i)) = block[i];
}

void controller_info(VideoState& s, Regs& r) {
    uint8_t b[256] = {};
    std::memcpy(b, "VESA", 4);
    put16(b + 4, 0x0102);
    put16(b + 6, kOemStringOffset);
    put16(b + 8, kRomSegment);
    put16(b + 14, kModeListOffset);
    put16(b + 16, kRomSegment);
    put16(b + 18, uint16_t(kVideoMemory >> 16));
    store_block(s, r.es, r.di, b);
    r.ax = kOk;
}

void mode_info(VideoState& s, Regs& r) {
    const ModeSpec* spec = find_vesa_mode(r.cx);
    if (!spec || !spec->vesa) {
        r.ax = kFailed;
        return;
    }
    const MachineConfig& c = s.m.config();
    unsigned bytes_per_pixel = spec->bits / 8;
    uint8_t b[256] = {};
    // supported, optional information, BIOS output, colour, graphics
    uint16_t attributes = c.vesa_no_resolution ? 0x1D : 0x1F;
    put16(b + 0, attributes);
    b[2] = c.vesa_window_b ? 0x03 : 0x07;  // window A: exists, readable, writable
    b[3] = c.vesa_window_b ? 0x05 : 0x00;  // window B: exists, writable
    put16(b + 4, uint16_t(c.vesa_granularity_kb));  // WinGranularity, KB
    put16(b + 6, 64);                       // WinSize, KB
    put16(b + 8, 0xA000);
    put16(b + 10, c.vesa_window_b ? kWindowBSegment : 0);
    put16(b + 12, kWinFuncOffset);
    put16(b + 14, kRomSegment);
    put16(b + 16, uint16_t(spec->width * bytes_per_pixel));
    if (!c.vesa_no_resolution) {
        put16(b + 18, spec->width);
        put16(b + 20, spec->height);
        b[22] = 8;                          // character cell
        b[23] = 16;
        b[24] = 1;                          // planes
        b[25] = spec->bits;
        b[26] = 1;                          // banks
        b[27] = spec->bits == 24 ? 6 : 4;   // direct colour or packed pixel
        b[28] = 0;
        b[29] = uint8_t(kVideoMemory / (uint32_t(spec->width) * spec->height * bytes_per_pixel) - 1);
        b[30] = 1;
        if (spec->bits == 24) {             // red 23-16, green 15-8, blue 7-0
            b[31] = 8; b[32] = 16;
            b[33] = 8; b[34] = 8;
            b[35] = 8; b[36] = 0;
        }
    }
    store_block(s, r.es, r.di, b);
    r.ax = kOk;
}

void set_mode(VideoState& s, Regs& r) {
    uint16_t number = r.bx & 0x7FFF;
    const ModeSpec* spec = find_vesa_mode(number);
    if (!spec) {
        r.ax = kFailed;
        return;
    }
    s.set_mode(*spec, !(r.bx & 0x8000));
    r.ax = kOk;
}

}  // namespace

// 4F05h: BH=0 set window BL to DX, BH=1 get it into DX; positions in granularity units.
void vesa_window_function(VideoState& s, Regs& r) {
    int window = r.bl;
    bool exists = window == 0 || (window == 1 && s.window_b());
    if (!s.mode->vesa || !exists || r.bh > 1) {
        r.ax = kFailed;
        return;
    }
    const uint32_t step = s.m.config().vesa_granularity_kb * 1024;
    if (r.bh == 0) s.set_window(window, uint32_t(r.dx) * step);
    else r.dx = uint16_t(s.window_base[window] / step);
    r.ax = kOk;
}

void vesa_int10(VideoState& s, Regs& r) {
    if (!s.has_vesa()) return;  // no VESA BIOS: AX comes back as it went in
    switch (r.al) {
    case 0x00: controller_info(s, r); break;
    case 0x01: mode_info(s, r); break;
    case 0x02: set_mode(s, r); break;
    case 0x03:
        r.bx = s.mode->number;
        r.ax = kOk;
        break;
    case 0x05: vesa_window_function(s, r); break;
    default: r.ax = kFailed; break;
    }
}

}  // namespace pc
