// The bank registers of the SVGA chipsets, each decoded the way that chipset decodes
// it. Only the chipset whose mode is set moves the window; the others' registers are
// kept and read back but move nothing.
#include "pc/video/adapter.h"

namespace pc {

namespace {

constexpr uint32_t k64K = 0x10000;

// Tseng: 3CDh holds the write segment in its low bits. After the ET4000 key
// (03h to 3BFh, then A0h to 3D8h) the low nibble counts; without it (ET3000, and
// Orchid's ET3000 board) bits 0-2 do.
void tseng(VideoState& s) {
    const BankRegisters& g = s.regs;
    uint8_t mask = g.et4000_key ? 0x0F : 0x07;
    s.chipset_bank(Chipset::tseng, uint32_t(g.segment_3cd & mask) * k64K);
}

// Video Seven: write bank bit 0 from index F9h bit 0, bit 1 from the miscellaneous
// output register's bit 5, bits 2-3 from index F6h bits 0-1.
void video7(VideoState& s) {
    const BankRegisters& g = s.regs;
    unsigned bank = (g.seq[0xF9] & 1) | ((g.misc >> 5) & 1) << 1 | (g.seq[0xF6] & 3) << 2;
    s.chipset_bank(Chipset::video7, bank * k64K);
}

void sequencer_write(VideoState& s, uint8_t value) {
    BankRegisters& g = s.regs;
    uint8_t index = g.seq_index;
    if (index == 0x06) {  // Video Seven extensions: EAh unlocks, AEh locks
        if (value == 0xEA) g.video7_unlocked = true;
        else if (value == 0xAE) g.video7_unlocked = false;
        return;
    }
    if (index >= 0x80 && !g.video7_unlocked && s.mode->chipset == Chipset::video7) return;
    if (index == 0x0B) g.trident_new = false;  // a write to the version register: old mode
    g.seq[index] = value;
    if (index == 0xF9 || index == 0xF6) video7(s);
    // Trident's new-mode control 1: the page with bit 1 inverted as written.
    if (index == 0x0E && g.trident_new) s.chipset_bank(Chipset::trident, uint32_t((value ^ 2) & 0x0F) * k64K);
}

uint8_t sequencer_read(VideoState& s) {
    BankRegisters& g = s.regs;
    uint8_t index = g.seq_index;
    if (index == 0x06) return g.video7_unlocked ? 1 : 0;
    if (index == 0x0B) {  // reading the version register selects new mode
        g.trident_new = true;
        return 0x33;
    }
    return g.seq[index];
}

}  // namespace

bool bank_port(uint16_t port) {
    return (port >= 0x3B0 && port <= 0x3DF) || port == 0x46E8 || port == 0x46E9 ||
           (port >= 0x102 && port <= 0x104) || port == kAtiPort || port == kAtiPort + 1;
}

void bank_out8(VideoState& s, uint16_t port, uint8_t value) {
    BankRegisters& g = s.regs;
    switch (port) {
    case 0x3BF:
        g.key_3bf = value;
        break;
    case 0x3D8:
        g.et4000_key = g.key_3bf == 0x03 && value == 0xA0;
        break;
    case 0x3CD:
        g.segment_3cd = value;
        tseng(s);
        break;
    case 0x3C4: g.seq_index = value; break;
    case 0x3C5: sequencer_write(s, value); break;
    case 0x3C2:
        g.misc = value;
        video7(s);
        break;
    case 0x3CE: g.gc_index = value; break;
    case 0x3CF:
        g.gc[g.gc_index] = value;
        // Paradise PR0A: the window offset in 4 KB units.
        if (g.gc_index == 0x09) s.chipset_bank(Chipset::paradise, uint32_t(value) * 0x1000);
        break;
    case 0x46E8: g.setup_46e8 = value; break;
    case 0x103:  // Chips and Technologies: in set-up mode, bit 7 opens 3D6h/3D7h
        if (g.setup_46e8 & 0x10) g.chips_extended = (value & 0x80) != 0;
        break;
    case 0x3D6: g.chips_index = value; break;
    case 0x3D7:
        if (!g.chips_extended) break;
        g.chips[g.chips_index] = value;
        if (g.chips_index == 0x10) s.chipset_bank(Chipset::chips, uint32_t(value) * 0x4000);  // 16 KB units
        break;
    case kAtiPort: g.ati_index = value; break;
    case kAtiPort + 1:
        g.ati[g.ati_index] = value;
        if (g.ati_index == 0xB2) s.chipset_bank(Chipset::ati, uint32_t((value >> 1) & 0x0F) * k64K);
        break;
    case 0x3DE: g.oak_index = value; break;
    case 0x3DF:
        g.oak[g.oak_index] = value;
        if (g.oak_index == 0x11) s.chipset_bank(Chipset::oak, uint32_t(value >> 4) * k64K);  // write bank: high nibble
        break;
    case 0x3B4: case 0x3D4: g.crtc_index = value; break;
    case 0x3B5: case 0x3D5: g.crtc[g.crtc_index] = value; break;
    default: break;
    }
}

uint8_t bank_in8(VideoState& s, uint16_t port) {
    BankRegisters& g = s.regs;
    switch (port) {
    case 0x3BF: return g.key_3bf;
    case 0x3D8: return 0xFF;
    case 0x3CD: return g.segment_3cd;
    case 0x3C4: return g.seq_index;
    case 0x3C5: return sequencer_read(s);
    case 0x3CC: return g.misc;
    case 0x3CE: return g.gc_index;
    case 0x3CF: return g.gc[g.gc_index];
    case 0x46E8: return g.setup_46e8;
    case 0x3D6: return g.chips_index;
    case 0x3D7: return g.chips_extended ? g.chips[g.chips_index] : 0xFF;
    case kAtiPort: return g.ati_index;
    case kAtiPort + 1: return g.ati[g.ati_index];
    case 0x3DE: return g.oak_index;
    case 0x3DF: return g.oak[g.oak_index];
    case 0x3B4: case 0x3D4: return g.crtc_index;
    case 0x3B5: case 0x3D5: return g.crtc[g.crtc_index];
    default: return 0xFF;
    }
}

}  // namespace pc
