// Bank selection, one port sequence per chipset, and the table that gives each adapter
// its mode set and its sequence. The order of the writes and reads is part of each
// sequence. (On the PC interrupts are off around them; the virtual PC has nothing that
// could interrupt a sequence.)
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

// The whole 320x200 screen lies in the first 64 KB; true colour goes through VESA.
void vga_set_bank(Context& c, uint16_t bank) {
    if (c.settings.true_colour) vesa_set_bank(c, bank);
}

void et3000_set_bank(Context& c, uint16_t bank) {
    c.machine.out8(0x3CD, uint8_t(((bank & 7) << 3) | (bank & 7) | 0x40));
}

void video7_set_bank(Context& c, uint16_t bank) {
    pc::Machine& m = c.machine;
    m.out16(0x3C4, 0xEA06);
    m.out16(0x3C4, uint16_t(((bank & 1) << 8) | 0x00F9));
    m.out8(0x3C4, 0xF6);
    uint8_t v = m.in8(0x3C5);
    m.out8(0x3C5, uint8_t((v & 0xF0) | ((bank & 0x0C) >> 2) | (bank & 0x0C)));
    v = m.in8(0x3CC);
    m.out8(0x3C2, uint8_t((v & 0xDF) | ((bank & 2) << 4)));
}

// bank in 4 KB units.
void paradise_set_bank(Context& c, uint16_t bank) { index_write(c.machine, 0x3CE, 0x09, uint8_t(bank)); }

// The read of 3C5h is discarded; it belongs to the sequence.
void trident_set_bank(Context& c, uint16_t bank) {
    pc::Machine& m = c.machine;
    m.out8(0x3C4, 0x0B);
    m.out8(0x3C5, 0x00);
    m.in8(0x3C5);
    m.out8(0x3C4, 0x0E);
    m.out8(0x3C5, uint8_t(bank ^ 2));
}

void chips_and_tech_set_bank(Context& c, uint16_t bank) {
    pc::Machine& m = c.machine;
    m.out16(0x46E8, 0x001E);
    m.out16(0x0103, 0x0080);
    m.out16(0x46E8, 0x000E);
    m.out16(0x3D6, uint16_t((bank << 10) | 0x0010));
}

// The extended register port is read from the adapter's ROM on every call.
void ati_set_bank(Context& c, uint16_t bank) {
    pc::Machine& m = c.machine;
    uint16_t p = m.peek16(0xC000, 0x0010);
    m.out8(p, 0xB2);
    uint8_t v = m.in8(uint16_t(p + 1));
    m.out16(p, uint16_t(((((v & 0xE1) | (bank << 1)) & 0xFF) << 8) | 0x00B2));
}

void orchid_set_bank(Context& c, uint16_t bank) {
    uint8_t v = c.machine.in8(0x3CD);
    c.machine.out8(0x3CD, uint8_t((v & 0xF8) | bank));
}

void oaktech_set_bank(Context& c, uint16_t bank) {
    c.machine.out16(0x3DE, uint16_t((bank << 12) | ((bank & 0xFF) << 8) | 0x0011));
}

void no_bank(Context&, uint16_t) {}

// In the order of the adapter numbers. VESA's mode is set through the VESA BIOS.
constexpr AdapterDriver kDrivers[kAdapterCount] = {
    {Adapter::vga, "VGA", 0x0013, 0, 64, vga_set_bank},
    {Adapter::vesa, "VESA", 0, 0, 64, vesa_set_bank},
    {Adapter::et4000, "ET4000", 0x002E, 0, 64, et4000_set_bank},
    {Adapter::et3000, "ET3000", 0x002E, 0, 64, et3000_set_bank},
    {Adapter::video7, "VIDEO 7", 0x6F05, 0x0067, 64, video7_set_bank},
    {Adapter::paradise, "PARADISE", 0x005F, 0, 4, paradise_set_bank},
    {Adapter::trident, "TRIDENT", 0x005D, 0, 64, trident_set_bank},
    {Adapter::chips_and_tech, "CHIPS&TECHN.", 0x0079, 0, 64, chips_and_tech_set_bank},
    {Adapter::ati, "ATI", 0x0062, 0, 64, ati_set_bank},
    {Adapter::orchid, "ORCHID", 0x002E, 0, 64, orchid_set_bank},
    {Adapter::oaktech, "OAKTECH", 0x0053, 0, 64, oaktech_set_bank},
};

constexpr bool in_adapter_order() {
    for (int i = 0; i < kAdapterCount; ++i)
        if (kDrivers[i].adapter != Adapter(i)) return false;
    return true;
}
static_assert(in_adapter_order(), "kDrivers[n] is the entry of adapter n");

constexpr AdapterDriver kNoAdapter = {Adapter::none, "", 0, 0, 64, no_bank};

}  // namespace

void et4000_set_bank(Context& c, uint16_t bank) {
    pc::Machine& m = c.machine;
    uint8_t b = uint8_t(bank & 0x0F);
    m.out8(0x3BF, 0x03);
    m.out8(0x3D8, 0xA0);
    m.out8(0x3CD, uint8_t((b << 4) | b));
}

const AdapterDriver& adapter_driver(Adapter adapter) {
    int n = int(adapter);
    return n >= 0 && n < kAdapterCount ? kDrivers[n] : kNoAdapter;
}

void set_bank(Context& c, uint16_t bank) { adapter_driver(c.settings.adapter).set_bank(c, bank); }

}  // namespace torvo
