// The video BIOS functions the players use besides the VESA ones.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "pc/video/video.h"
#include "tests/pc_video/bios.h"
#include "pc/virtual_pc.h"

using namespace pcvideo_test;

namespace {

TEST(VideoBios, DisplayCombinationAndEgaInformation) {
    {
        pc::VirtualPc m(quiet_config());
        pc::Regs r = int10(m, 0x1A00);
        EXPECT_EQ(r.al, 0x1A);
        EXPECT_GE(r.bl, 7);
        // BH goes in as FFh, so reading 0 back shows that the BIOS wrote it.
        r = int10(m, 0x1200, 0xFF10);
        EXPECT_EQ(r.bh, 0) << "colour";
    }
    {
        pc::MachineConfig c = quiet_config();
        c.no_vga = true;
        pc::VirtualPc m(c);
        // A program takes any AL but 1Ah as a missing function, which is how it learns that there
        // is no VGA.
        EXPECT_NE(int10(m, 0x1A00).al, 0x1A);
    }
}

TEST(VideoBios, ModeSetAndQuery) {
    struct Case { uint16_t ax, bx; uint8_t reported; };
    const Case cases[] = {
        {0x0013, 0, 0x13}, {0x002E, 0, 0x2E}, {0x6F05, 0x0067, 0x67}, {0x005F, 0, 0x5F},
        {0x005D, 0, 0x5D}, {0x0079, 0, 0x79}, {0x0062, 0, 0x62}, {0x0053, 0, 0x53},
    };
    // The 6F05h call passes its mode in BL, so 67h in BL must be reported as 67h; the other rows
    // report the AL of their mode set.
    for (const Case& c : cases) {
        pc::VirtualPc m(quiet_config());
        int10(m, c.ax, c.bx);
        EXPECT_EQ(int10(m, 0x0F00).al, c.reported) << std::hex << c.ax;
        EXPECT_TRUE(m.video().graphics());
        int10(m, 0x0003);
        EXPECT_EQ(int10(m, 0x0F00).al, 0x03);
    }
}

TEST(VideoBios, ModeSetClearsMemoryUnlessBit7) {
    pc::VirtualPc m(quiet_config());
    int10(m, 0x0013);
    *m.far_ptr(0xA000, 10) = 9;
    // 93h is mode 13h with bit 7 set, so the byte stays.
    int10(m, 0x0093);
    EXPECT_EQ(m.video().memory()[10], 9);
    int10(m, 0x0013);
    EXPECT_EQ(m.video().memory()[10], 0);
    // Text drawn by the BIOS is cleared too, also after a mode set that kept memory.
    int10(m, 0x0093);
    std::memcpy(m.far_ptr(0x0400, 0), "1", 1);
    pc::Regs r;
    r.ax = 0x1300;
    r.bx = 0x000F;
    r.cx = 1;
    r.es = 0x0400;
    m.int10(r);
    const uint8_t* v = m.video().memory();
    // The text must be in memory here and after the next mode set; otherwise the zero count at the
    // end would prove nothing. Row 0 of the text covers the first 8 lines of 320 bytes.
    ASSERT_NE(std::count(v, v + 8 * 320, 0x0F), 0);
    int10(m, 0x0093);
    ASSERT_NE(std::count(v, v + 8 * 320, 0x0F), 0);
    int10(m, 0x0013);
    EXPECT_EQ(std::count(v, v + 8 * 320, 0x0F), 0);
}

TEST(VideoBios, RefreshOffBlanksTheScreenUntilTheNextModeSet) {
    pc::VirtualPc m(quiet_config());
    int10(m, 0x0013);
    int10(m, 0x1010, 1, 0x3F3F, 0x3F00);
    *m.far_ptr(0xA000, 0) = 1;
    EXPECT_EQ(m.video().screen().rgb[0], 255);
    EXPECT_EQ(int10(m, 0x1201, 0x0036).al, 0x12);
    EXPECT_EQ(m.video().screen().rgb[0], 0);
    // Bit 7 keeps pixel 0 at colour 1, so its blue value shows both the restored refresh and the
    // reloaded palette.
    int10(m, 0x0093);
    EXPECT_EQ(m.video().screen().rgb[2], 0xAA) << "refresh back on, default palette: entry 1 is blue";
}

TEST(VideoBios, ShadowBufferQueryLeavesEsDi) {
    pc::VirtualPc m(quiet_config());
    pc::Regs r = int10(m, 0xFE00, 0, 0, 0, 0xB800, 0);
    EXPECT_EQ(r.es, 0xB800);
    EXPECT_EQ(r.di, 0);
}

TEST(VideoBios, WriteStringDrawsTheFontInGraphicsModes) {
    struct Case { uint16_t ax, bx; uint32_t pitch; };
    const Case cases[] = {{0x0013, 0, 320}, {0x4F02, 0x0101, 640}};
    for (const Case& c : cases) {
        pc::VirtualPc m(quiet_config());
        int10(m, c.ax, c.bx);
        // Selects the 8x8 font, which the 8-line cells checked below rely on.
        int10(m, 0x1123);
        std::memcpy(m.far_ptr(0x0400, 0), "1L", 2);
        // 99h is neither the text colour nor the background, so an untouched pixel can be told
        // from a drawn one.
        std::memset(m.far_ptr(0xA000, 0), 0x99, 0x10000);
        pc::Regs r;
        r.ax = 0x1300;
        r.bx = 0x000F;  // page 0, colour 0Fh
        r.cx = 2;
        r.dx = 0x0001;  // row 0, column 1
        r.es = 0x0400;
        r.bp = 0;
        m.int10(r);
        const uint8_t* v = m.video().memory();
        EXPECT_EQ(v[0], 0x99) << "column 0 untouched";
        // Every pixel of both cells is the colour or the background 0, and some are set.
        int set = 0;
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 8; x < 24; ++x) {
                uint8_t p = v[y * c.pitch + x];
                ASSERT_TRUE(p == 0x0F || p == 0) << x << "," << y;
                set += p == 0x0F;
            }
        EXPECT_GT(set, 12);
        // 'L': a vertical stroke and a bottom bar.
        EXPECT_EQ(v[0 * c.pitch + 16 + 1], 0x0F);
        EXPECT_EQ(v[6 * c.pitch + 16 + 5], 0x0F);
        EXPECT_EQ(v[0 * c.pitch + 16 + 5], 0);
        EXPECT_EQ(v[8 * c.pitch + 8], 0x99) << "row 1 untouched";
    }
}

TEST(VideoBios, TheAtiPortIsInTheVideoRom) {
    pc::VirtualPc m(quiet_config());
    // The ATI bank sequence in banks_test.cpp reads its port number from this word, so the ROM
    // must hold it.
    EXPECT_EQ(m.peek16(0xC000, 0x0010), 0x01CE);
    EXPECT_EQ(m.peek8(0xC000, 0x0000), 0x55);
}

}  // namespace
