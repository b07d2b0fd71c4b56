// The DAC: ports 3C7h-3C9h and the INT 10h palette functions (10h).
#include "pc/virtual_pc.h"
#include "pc/video/adapter.h"

namespace pc {

namespace {

void set_entry(Dac& dac, unsigned index, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* e = dac.rgb.data() + 3 * (index & 0xFF);
    e[0] = r & 0x3F;
    e[1] = g & 0x3F;
    e[2] = b & 0x3F;
}

}  // namespace

// What a mode set loads: the 16 text colours, a gray ramp and a colour cube.
void default_palette(Dac& dac) {
    dac.rgb.fill(0);
    for (unsigned i = 0; i < 16; ++i) {
        uint8_t lo = (i & 8) ? 0x15 : 0;
        auto level = [&](unsigned bit) { return uint8_t(((i & bit) ? 0x2A : 0) + lo); };
        uint8_t g = (i == 6) ? 0x15 : level(2);  // brown, not dark yellow
        set_entry(dac, i, level(4), g, level(1));
    }
    for (unsigned i = 0; i < 16; ++i) set_entry(dac, 16 + i, uint8_t(i * 63 / 15), uint8_t(i * 63 / 15), uint8_t(i * 63 / 15));
    for (unsigned i = 0; i < 216; ++i) {
        auto level = [](unsigned v) { return uint8_t(v * 63 / 5); };
        set_entry(dac, 32 + i, level(i / 36), level(i / 6 % 6), level(i % 6));
    }
}

void dac_out8(Dac& dac, uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C7:
        dac.read_index = value;
        dac.reading = true;
        dac.component = 0;
        break;
    case 0x3C8:
        dac.write_index = value;
        dac.reading = false;
        dac.component = 0;
        break;
    case 0x3C9:
        if (dac.reading) {  // a write while reading: the hardware takes it as a write
            dac.reading = false;
            dac.component = 0;
        }
        dac.latch[dac.component++] = value & 0x3F;
        if (dac.component == 3) {
            set_entry(dac, dac.write_index, dac.latch[0], dac.latch[1], dac.latch[2]);
            ++dac.write_index;
            dac.component = 0;
        }
        break;
    default:
        break;
    }
}

uint8_t dac_in8(Dac& dac, uint16_t port) {
    switch (port) {
    case 0x3C6: return 0xFF;  // pixel mask
    case 0x3C7: return dac.reading ? 0x03 : 0x00;
    case 0x3C8: return dac.write_index;
    case 0x3C9: {
        if (!dac.reading) {
            dac.reading = true;
            dac.component = 0;
        }
        uint8_t v = dac.rgb[3 * dac.read_index + dac.component];
        if (++dac.component == 3) {
            ++dac.read_index;
            dac.component = 0;
        }
        return v;
    }
    default: return 0xFF;
    }
}

void dac_int10(VideoState& s, Regs& r) {
    Dac& dac = s.dac;
    switch (r.al) {
    case 0x00:  // one attribute palette register
        if (r.bl < 16) s.attribute_palette[r.bl] = r.bh;
        break;
    case 0x01:
        s.border = r.bh;
        s.attribute_palette[16] = r.bh;
        break;
    case 0x02: {  // 16 palette registers and the border from ES:DX
        const uint8_t* p = s.m.far_ptr(r.es, r.dx);
        for (int i = 0; i < 17; ++i) s.attribute_palette[i] = p[i];
        s.border = p[16];
        break;
    }
    case 0x08:
        r.bh = s.border;
        break;
    case 0x10:
        set_entry(dac, r.bx, r.dh, r.ch, r.cl);
        break;
    case 0x12: {  // block of CX entries from BX, red-green-blue bytes at ES:DX
        // Read through far pointers of at most 64 KB each: 256 entries fit in one.
        unsigned count = r.cx;
        for (unsigned i = 0; i < count; ++i) {
            uint16_t off = uint16_t(r.dx + 3 * i);
            uint8_t c[3];
            for (int k = 0; k < 3; ++k) c[k] = *s.m.far_ptr(r.es, uint16_t(off + k));
            set_entry(dac, r.bx + i, c[0], c[1], c[2]);
        }
        break;
    }
    case 0x15: {
        const uint8_t* e = dac.rgb.data() + 3 * r.bl;
        r.dh = e[0];
        r.ch = e[1];
        r.cl = e[2];
        break;
    }
    case 0x17: {
        for (unsigned i = 0; i < r.cx; ++i) {
            const uint8_t* e = dac.rgb.data() + 3 * ((r.bx + i) & 0xFF);
            for (int k = 0; k < 3; ++k) *s.m.far_ptr(r.es, uint16_t(r.dx + 3 * i + k)) = e[k];
        }
        break;
    }
    default:
        break;
    }
}

}  // namespace pc
