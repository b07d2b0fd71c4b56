// Each adapter's bank sequence, written the way the player writes it, must put every
// byte of a line that straddles a 64 KB boundary at its linear offset.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <vector>
#include "pc/video/video.h"
#include "tests/pc_video/bios.h"
#include "pc/virtual_pc.h"

using namespace pcvideo_test;

namespace {

using SetBank = std::function<void(pc::VirtualPc&, uint16_t bank)>;

void index_write(pc::VirtualPc& m, uint16_t port, uint8_t index, uint8_t value) {
    m.out8(port, index);
    m.out8(uint16_t(port + 1), value);
}

void set_mode_ax(pc::VirtualPc& m, uint16_t ax, uint16_t bx = 0) { int10(m, ax, bx); }

// Ports 3BFh and 3D8h get the key first, without which only three bank bits count. The bank then
// goes into both nibbles of 3CDh: bank 9 writes 99h.
void et4000(pc::VirtualPc& m, uint16_t bank) {
    uint8_t b = uint8_t(bank & 0x0F);
    m.out8(0x3BF, 0x03);
    m.out8(0x3D8, 0xA0);
    m.out8(0x3CD, uint8_t((b << 4) | b));
}

// Three bank bits are written twice, in bits 0-2 and 3-5, with bit 6 set: bank 1 gives 49h. Higher
// bank bits are dropped.
void et3000(pc::VirtualPc& m, uint16_t bank) {
    m.out8(0x3CD, uint8_t(((bank & 7) << 3) | (bank & 7) | 0x40));
}

// The bank is spread over three registers: bit 0 goes to F9h, bits 2 and 3 to both halves of F6h's
// low nibble, and bit 1 to bit 5 of 3C2h. The last two are read first so that their other bits
// survive. Bank 4 puts 5 in F6h's low nibble.
void video7(pc::VirtualPc& m, uint16_t bank) {
    m.out16(0x3C4, 0xEA06);
    m.out16(0x3C4, uint16_t(((bank & 1) << 8) | 0x00F9));
    m.out8(0x3C4, 0xF6);
    uint8_t v = m.in8(0x3C5);
    m.out8(0x3C5, uint8_t((v & 0xF0) | ((bank & 0x0C) >> 2) | (bank & 0x0C)));
    v = m.in8(0x3CC);
    m.out8(0x3C2, uint8_t((v & 0xDF) | ((bank & 2) << 4)));
}

void paradise(pc::VirtualPc& m, uint16_t bank) { index_write(m, 0x3CE, 0x09, uint8_t(bank)); }

// The value read at 3C5h is dropped; only the read's effect on the chip counts. The bank goes out
// with bit 1 inverted, so bank 3 is written as 1 and bank 2 as 0.
void trident(pc::VirtualPc& m, uint16_t bank) {
    m.out8(0x3C4, 0x0B);
    m.out8(0x3C5, 0x00);
    m.in8(0x3C5);
    m.out8(0x3C4, 0x0E);
    m.out8(0x3C5, uint8_t(bank ^ 2));
}

// A word write carries the index in its low byte and the data in its high byte, so bank 3 sends
// 0C10h: register 10h gets the bank times four.
void chips(pc::VirtualPc& m, uint16_t bank) {
    m.out16(0x46E8, 0x001E);
    m.out16(0x0103, 0x0080);
    m.out16(0x46E8, 0x000E);
    m.out16(0x3D6, uint16_t((bank << 10) | 0x0010));
}

// The port number is read from the video ROM, not fixed here. Register B2h keeps bits 0 and 5-7
// while bits 1-4 take the bank: a value of E1h and bank 3 become E7h.
void ati(pc::VirtualPc& m, uint16_t bank) {
    uint16_t p = m.peek16(0xC000, 0x0010);
    m.out8(p, 0xB2);
    uint8_t v = m.in8(uint16_t(p + 1));
    m.out16(p, uint16_t(((((v & 0xE1) | (bank << 1)) & 0xFF) << 8) | 0x00B2));
}

// The upper five bits are kept and the bank is not masked, so callers must stay within 0 to 7.
void orchid(pc::VirtualPc& m, uint16_t bank) {
    uint8_t v = m.in8(0x3CD);
    m.out8(0x3CD, uint8_t((v & 0xF8) | bank));
}

void oak(pc::VirtualPc& m, uint16_t bank) {
    m.out16(0x3DE, uint16_t((bank << 12) | ((bank & 0xFF) << 8) | 0x0011));
}

void vesa_window(pc::VirtualPc& m, uint16_t bank, uint8_t window) { int10(m, 0x4F05, window, 0, bank); }

// The player's line copy: split at the window end, the second part after the next bank.
void window_copy(pc::VirtualPc& m, const SetBank& set_bank, uint16_t segment, uint32_t granularity_kb,
                 uint32_t offset, const std::vector<uint8_t>& line) {
    // The bank counts in units of granularity_kb and start is the rest. Offset 65436 gives bank 0,
    // start 65436 and room 100 with 64 KB units, but bank 15 and start 3996 with 4 KB units.
    uint16_t bank = uint16_t(uint16_t(offset >> 10) / granularity_kb);
    uint16_t start = uint16_t(offset - ((uint32_t(bank) * granularity_kb) << 10));
    uint32_t room = 0x10000 - start;
    set_bank(m, bank);
    if (start + line.size() <= 0x10000) {
        std::memcpy(m.far_ptr(segment, start), line.data(), line.size());
        return;
    }
    std::memcpy(m.far_ptr(segment, start), line.data(), room);
    // One bank further is 64 KB further only with 64 KB units. With 4 KB units start stays below
    // 4096, so the tests' 640-byte lines have already returned above.
    set_bank(m, uint16_t(bank + 1));
    std::memcpy(m.far_ptr(segment, 0), line.data() + room, line.size() - room);
}

struct Adapter {
    const char* name;
    std::function<void(pc::VirtualPc&)> set_mode;
    SetBank set_bank;
    uint32_t granularity_kb = 64;
    uint16_t segment = 0xA000;
    bool window_b = false;
};

std::vector<Adapter> adapters() {
    return {
        {"vesa_window_a", [](pc::VirtualPc& m) { set_mode_ax(m, 0x4F02, 0x0101); },
         [](pc::VirtualPc& m, uint16_t b) { vesa_window(m, b, 0); }},
        {"vesa_window_b", [](pc::VirtualPc& m) { set_mode_ax(m, 0x4F02, 0x0101); },
         [](pc::VirtualPc& m, uint16_t b) { vesa_window(m, b, 1); }, 64, 0xB000, true},
        {"vesa_truecolour", [](pc::VirtualPc& m) { set_mode_ax(m, 0x4F02, 0x0112); },
         [](pc::VirtualPc& m, uint16_t b) { vesa_window(m, b, 0); }},
        {"et4000", [](pc::VirtualPc& m) { set_mode_ax(m, 0x002E); }, et4000},
        {"et3000", [](pc::VirtualPc& m) { set_mode_ax(m, 0x002E); }, et3000},
        {"video7", [](pc::VirtualPc& m) { set_mode_ax(m, 0x6F05, 0x0067); }, video7},
        {"paradise", [](pc::VirtualPc& m) { set_mode_ax(m, 0x005F); }, paradise, 4},
        {"trident", [](pc::VirtualPc& m) { set_mode_ax(m, 0x005D); }, trident},
        {"chips", [](pc::VirtualPc& m) { set_mode_ax(m, 0x0079); }, chips},
        {"ati", [](pc::VirtualPc& m) { set_mode_ax(m, 0x0062); }, ati},
        {"orchid", [](pc::VirtualPc& m) { set_mode_ax(m, 0x002E); }, orchid},
        {"oak", [](pc::VirtualPc& m) { set_mode_ax(m, 0x0053); }, oak},
    };
}

void PrintTo(const Adapter& a, std::ostream* os) { *os << a.name; }

class Banks : public ::testing::TestWithParam<Adapter> {};

TEST_P(Banks, LineStraddlingEachBoundaryLandsAtItsLinearOffset) {
    const Adapter& a = GetParam();
    pc::MachineConfig config = quiet_config();
    config.vesa_window_b = a.window_b;
    pc::VirtualPc m(config);
    a.set_mode(m);
    // Every boundary of a 640x480x256 screen (and of the 24-bit one up to 4): each
    // bank bit of every chipset is exercised.
    for (uint32_t boundary = 1; boundary <= 4; ++boundary) {
        std::vector<uint8_t> line(640);
        for (size_t i = 0; i < line.size(); ++i) line[i] = uint8_t(i * 7 + boundary);
        // Starting 100 bytes early puts 100 bytes before the boundary and 540 after it.
        uint32_t offset = boundary * 0x10000 - 100;
        window_copy(m, a.set_bank, a.segment, a.granularity_kb, offset, line);
        // Linear memory is read directly, so a wrong bank cannot be hidden by reading back through
        // the same window.
        const uint8_t* vram = m.video().memory();
        for (size_t i = 0; i < line.size(); ++i)
            ASSERT_EQ(vram[offset + i], line[i]) << a.name << " boundary " << boundary << " byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryAdapter, Banks, ::testing::ValuesIn(adapters()),
                         [](const ::testing::TestParamInfo<Adapter>& info) { return std::string(info.param.name); });

TEST(Banks, ParadiseCountsIn4KUnits) {
    pc::VirtualPc m(quiet_config());
    set_mode_ax(m, 0x005F);
    paradise(m, 17);  // linear 70000 = bank 17, 368 bytes in
    *m.far_ptr(0xA000, 368) = 0x5A;
    EXPECT_EQ(m.video().window_offset(0), 17u * 4096);
    EXPECT_EQ(m.video().memory()[70000], 0x5A);
}

TEST(Banks, OnlyTheChipsetOfTheModeSetMovesTheWindow) {
    struct Case { const char* name; uint16_t mode_ax; uint16_t mode_bx; SetBank other; };
    const Case cases[] = {
        {"paradise mode, ET4000 sequence", 0x005F, 0, et4000},
        {"ET4000 mode, Oak sequence", 0x002E, 0, oak},
        {"13h, Trident sequence", 0x0013, 0, trident},
        {"VESA mode, Video Seven sequence", 0x4F02, 0x0101, video7},
    };
    for (const Case& c : cases) {
        pc::VirtualPc m(quiet_config());
        set_mode_ax(m, c.mode_ax, c.mode_bx);
        // Bank 3 would move the window if the sequence were obeyed, so offset 0 shows that it was
        // ignored.
        c.other(m, 3);
        EXPECT_EQ(m.video().window_offset(0), 0u) << c.name;
    }
}

TEST(Banks, TsengDecodesFourBitsOnlyAfterTheEt4000Key) {
    pc::VirtualPc m(quiet_config());
    set_mode_ax(m, 0x002E);
    m.out8(0x3CD, 0x49);  // ET3000: write segment 1 in bits 0-2
    EXPECT_EQ(m.video().window_offset(0), 0x10000u);
    et4000(m, 9);
    EXPECT_EQ(m.video().window_offset(0), 9u * 0x10000);
    set_mode_ax(m, 0x002E);  // a mode set locks the key again
    // 99h holds 1 in bits 0-2; with bit 3 no longer decoded the window lands in bank 1, not 9.
    m.out8(0x3CD, 0x99);
    EXPECT_EQ(m.video().window_offset(0), 1u * 0x10000);
}

TEST(Banks, ModeThirteenIsLinearInTheFirst64K) {
    pc::VirtualPc m(quiet_config());
    set_mode_ax(m, 0x0013);
    *m.far_ptr(0xA000, 319 + 199 * 320) = 0x77;
    *m.far_ptr(0xA100, 0) = 0x33;  // segment arithmetic reaches the same memory
    EXPECT_EQ(m.video().memory()[63999], 0x77);
    EXPECT_EQ(m.video().memory()[0x1000], 0x33);
}

}  // namespace
