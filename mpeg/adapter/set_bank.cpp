// Bank selection, one port sequence per chipset. The order of the writes and reads is
// part of each sequence. (On the PC interrupts are off around them; the virtual PC
// has nothing that could interrupt a sequence.)
#include "mpeg/adapter/adapter.h"

namespace torvo {

namespace {

void index_write(pc::Machine& m, uint16_t port, uint8_t index, uint8_t value) {
    m.out8(port, index);
    m.out8(uint16_t(port + 1), value);
}

void vesa_set_bank(Context& c, uint16_t bank) {
    call_video_bios(c, 0x4F05, uint16_t(c.adapter.window_number & 0xFF), 0, bank, 0);
}

}  // namespace

void et4000_set_bank(Context& c, uint16_t bank) {
    pc::Machine& m = c.machine;
    uint8_t b = uint8_t(bank & 0x0F);
    m.out8(0x3BF, 0x03);
    m.out8(0x3D8, 0xA0);
    m.out8(0x3CD, uint8_t((b << 4) | b));
}

void set_bank(Context& c, uint16_t bank) {
    pc::Machine& m = c.machine;
    switch (c.settings.adapter) {
    case Adapter::vga:
        if (c.settings.true_colour) vesa_set_bank(c, bank);
        break;
    case Adapter::vesa:
        vesa_set_bank(c, bank);
        break;
    case Adapter::et4000:
        et4000_set_bank(c, bank);
        break;
    case Adapter::et3000:
        m.out8(0x3CD, uint8_t(((bank & 7) << 3) | (bank & 7) | 0x40));
        break;
    case Adapter::video7: {
        m.out16(0x3C4, 0xEA06);
        m.out16(0x3C4, uint16_t(((bank & 1) << 8) | 0x00F9));
        m.out8(0x3C4, 0xF6);
        uint8_t v = m.in8(0x3C5);
        m.out8(0x3C5, uint8_t((v & 0xF0) | ((bank & 0x0C) >> 2) | (bank & 0x0C)));
        v = m.in8(0x3CC);
        m.out8(0x3C2, uint8_t((v & 0xDF) | ((bank & 2) << 4)));
        break;
    }
    case Adapter::paradise:
        index_write(m, 0x3CE, 0x09, uint8_t(bank));
        break;
    case Adapter::trident:
        m.out8(0x3C4, 0x0B);
        m.out8(0x3C5, 0x00);
        m.in8(0x3C5);
        m.out8(0x3C4, 0x0E);
        m.out8(0x3C5, uint8_t(bank ^ 2));
        break;
    case Adapter::chips_and_tech:
        m.out16(0x46E8, 0x001E);
        m.out16(0x0103, 0x0080);
        m.out16(0x46E8, 0x000E);
        m.out16(0x3D6, uint16_t((bank << 10) | 0x0010));
        break;
    case Adapter::ati: {
        uint16_t p = m.peek16(0xC000, 0x0010);
        m.out8(p, 0xB2);
        uint8_t v = m.in8(uint16_t(p + 1));
        m.out16(p, uint16_t(((((v & 0xE1) | (bank << 1)) & 0xFF) << 8) | 0x00B2));
        break;
    }
    case Adapter::orchid: {
        uint8_t v = m.in8(0x3CD);
        m.out8(0x3CD, uint8_t((v & 0xF8) | bank));
        break;
    }
    case Adapter::oaktech:
        m.out16(0x3DE, uint16_t((bank << 12) | ((bank & 0xFF) << 8) | 0x0011));
        break;
    default:
        break;
    }
}

}  // namespace torvo
