// The VESA BIOS as the players call it: mode information in machine memory, mode set
// and query, the window function through INT 10h and through WinFuncPtr.
#include <gtest/gtest.h>
#include <cstring>
#include "pc/video/video.h"
#include "tests/pc_video/bios.h"
#include "pc/virtual_pc.h"

using namespace pcvideo_test;

namespace {

// Each test builds its own virtual machine, issues INT 10h calls, and checks both the returned
// registers and what the BIOS wrote into machine memory. The arguments of int10 after the machine
// are AX, BX, CX, DX, ES and DI, with trailing ones left out where they don't matter. Mode
// information lands at kBuf and is read by byte offset; the far pointer it holds at offset 12 is
// then called directly, so function 4F01h has to run before far_call. An AX of 004Fh means
// success: AL says the function is supported, AH of zero that it worked.
constexpr uint16_t kBuf = 0x0400;  // a segment of the program's own block

TEST(Vesa, ModeInformationForEachMode) {
    // The pitch is in bytes, not pixels: 320 pixels of 24 bits take 320 * 3 = 960.
    struct Case { uint16_t mode; uint16_t pitch, width, height; uint8_t bits; };
    const Case cases[] = {
        {0x0101, 640, 640, 480, 8},
        {0x010F, 960, 320, 200, 24},
        {0x0112, 1920, 640, 480, 24},
    };
    for (const Case& c : cases) {
        pc::VirtualPc m(quiet_config());
        // The EEh filler makes untouched bytes recognizable. The buffer starts 10h into the
        // segment, so a write that begins too early shows up at offset 0Fh.
        std::memset(m.far_ptr(kBuf, 0), 0xEE, 256);
        pc::Regs r = int10(m, 0x4F01, 0, c.mode, 0, kBuf, 0x10);
        ASSERT_EQ(r.ax, 0x004F) << std::hex << c.mode;
        const uint8_t* b = m.far_ptr(kBuf, 0x10);
        EXPECT_EQ(word(b) & 0x03, 0x03) << "supported, resolution given";
        EXPECT_EQ(b[2] & 0x05, 0x05) << "window A exists and is writable";
        EXPECT_EQ(word(b + 4), 64);
        EXPECT_EQ(word(b + 6), 64);
        EXPECT_EQ(word(b + 8), 0xA000);
        // Far pointers lie in memory with the offset first, so the segment comes from offset 14
        // and the offset from 12.
        pc::FarPtr winfunc{word(b + 14), word(b + 12)};
        EXPECT_TRUE(m.video().owns_far(winfunc));
        EXPECT_EQ(word(b + 16), c.pitch);
        EXPECT_EQ(word(b + 18), c.width);
        EXPECT_EQ(word(b + 20), c.height);
        EXPECT_EQ(b[25], c.bits);
        EXPECT_EQ(m.far_ptr(kBuf, 0)[0x0F], 0xEE) << "nothing before ES:DI is written";
    }
}

TEST(Vesa, UnknownModesAreRefused) {
    pc::VirtualPc m(quiet_config());
    // 4101h is the supported mode 0101h with bit 14 set, the request for a linear frame buffer; it
    // is refused although the plain number is accepted.
    for (uint16_t mode : {0x0100, 0x0103, 0x0111, 0x4101, 0x7FFF}) {
        EXPECT_NE(int10(m, 0x4F02, mode).ax, 0x004F) << std::hex << mode;
        EXPECT_NE(int10(m, 0x4F01, 0, mode, 0, kBuf, 0).ax, 0x004F) << std::hex << mode;
    }
    EXPECT_EQ(m.video().current_mode(), 0x03) << "a refused mode set changes nothing";
}

TEST(Vesa, ModeSetAndQuery) {
    pc::VirtualPc m(quiet_config());
    EXPECT_EQ(int10(m, 0x4F02, 0x0101).ax, 0x004F);
    pc::Regs r = int10(m, 0x4F03);
    EXPECT_EQ(r.ax, 0x004F);
    EXPECT_EQ(r.bx, 0x0101);
    EXPECT_TRUE(m.video().graphics());
    EXPECT_NE(int10(m, 0x0F00).al, 0x03);
    // Leaving through the old mode set must update both queries, or 4F03h would go on reporting
    // the VESA mode.
    int10(m, 0x0003);
    EXPECT_EQ(int10(m, 0x4F03).bx, 0x0003);
    EXPECT_EQ(int10(m, 0x0F00).al, 0x03);
}

TEST(Vesa, ControllerInformation) {
    pc::VirtualPc m(quiet_config());
    ASSERT_EQ(int10(m, 0x4F00, 0, 0, 0, kBuf, 0).ax, 0x004F);
    const uint8_t* b = m.far_ptr(kBuf, 0);
    EXPECT_EQ(std::memcmp(b, "VESA", 4), 0);
    EXPECT_EQ(word(b + 4), 0x0102);
    // The mode list is reached through a far pointer at offset 14 and ends with FFFFh, so the last
    // check also proves that no fourth mode is listed.
    const uint8_t* modes = m.far_ptr(word(b + 16), word(b + 14));
    EXPECT_EQ(word(modes), 0x0101);
    EXPECT_EQ(word(modes + 2), 0x010F);
    EXPECT_EQ(word(modes + 4), 0x0112);
    EXPECT_EQ(word(modes + 6), 0xFFFF);
}

TEST(Vesa, WindowFunctionThroughTheFarPointer) {
    pc::VirtualPc m(quiet_config());
    int10(m, 0x4F02, 0x0101);
    int10(m, 0x4F01, 0, 0x0101, 0, kBuf, 0);
    const uint8_t* b = m.far_ptr(kBuf, 0);
    pc::FarPtr winfunc{word(b + 14), word(b + 12)};
    pc::Regs r;
    r.ax = 0x4F05;
    r.bx = 0;
    r.dx = 3;
    m.far_call(winfunc, r);
    EXPECT_EQ(r.al, 0x4F);
    EXPECT_EQ(m.video().window_offset(0), 3u * 0x10000);
    // Clearing the registers keeps the 3 of the set call from lingering in DX, where it would pass
    // for the answer of the get call.
    r = pc::Regs{};
    r.ax = 0x4F05;
    r.bh = 1;  // get
    m.far_call(winfunc, r);
    EXPECT_EQ(r.dx, 3);
}

// The window position is given and read back in the granularity's units.
TEST(Vesa, WindowPositionsInGranularityUnits) {
    for (uint32_t kb : {1u, 4u, 16u, 64u}) {
        pc::MachineConfig c = quiet_config();
        c.vesa_granularity_kb = kb;
        pc::VirtualPc m(c);
        int10(m, 0x4F02, 0x0101);
        int10(m, 0x4F01, 0, 0x0101, 0, kBuf, 0);
        EXPECT_EQ(word(m.far_ptr(kBuf, 0) + 4), kb);
        EXPECT_EQ(int10(m, 0x4F05, 0, 0, 5).ax, 0x004F);
        // With 4 KB units position 5 is byte 20480; with 64 KB units it is 327680, past the 307200
        // bytes of the 640x480 picture, and is still accepted.
        EXPECT_EQ(m.video().window_offset(0), 5 * kb * 1024) << kb;
        EXPECT_EQ(int10(m, 0x4F05, 0x0100).dx, 5) << kb;
    }
}

TEST(Vesa, ConfiguredFaults) {
    {
        pc::MachineConfig c = quiet_config();
        c.no_vesa = true;
        pc::VirtualPc m(c);
        EXPECT_EQ(int10(m, 0x4F02, 0x0101).ax, 0x4F02) << "no VESA BIOS: AX as it went in";
        // AL is still the 01h of the function number 4F01h, so this call too came back unanswered.
        EXPECT_EQ(int10(m, 0x4F01, 0, 0x0101, 0, kBuf, 0).al, 0x01);
        EXPECT_FALSE(m.video().graphics());
    }
    {
        pc::MachineConfig c = quiet_config();
        c.vesa_window_b = true;
        pc::VirtualPc m(c);
        int10(m, 0x4F01, 0, 0x0101, 0, kBuf, 0);
        const uint8_t* b = m.far_ptr(kBuf, 0);
        EXPECT_NE(b[2] & 0x05, 0x05) << "window A not writable";
        EXPECT_EQ(b[3] & 0x05, 0x05);
        EXPECT_EQ(word(b + 10), 0xB000);
    }
    {
        pc::MachineConfig c = quiet_config();
        c.vesa_no_winfunc = true;
        pc::VirtualPc m(c);
        int10(m, 0x4F02, 0x0101);
        int10(m, 0x4F01, 0, 0x0101, 0, kBuf, 0);
        const uint8_t* b = m.far_ptr(kBuf, 0);
        pc::Regs r;
        r.ax = 0x4F05;
        r.dx = 2;
        // The pointer is called even in this configuration: the call has to return with the window
        // unmoved. AL goes in as 05h, so 4Fh there could only come from an answer.
        m.far_call({word(b + 14), word(b + 12)}, r);
        EXPECT_NE(r.al, 0x4F);
        EXPECT_EQ(m.video().window_offset(0), 0u);
        EXPECT_EQ(int10(m, 0x4F05, 0, 0, 2).ax, 0x004F) << "the interrupt still answers";
        EXPECT_EQ(m.video().window_offset(0), 0x20000u);
    }
    {
        pc::MachineConfig c = quiet_config();
        c.vesa_no_resolution = true;
        pc::VirtualPc m(c);
        int10(m, 0x4F01, 0, 0x0112, 0, kBuf, 0);
        const uint8_t* b = m.far_ptr(kBuf, 0);
        // Bit 0 alone remains: the mode is supported, but bit 1, which vouches for the resolution
        // fields, is clear.
        EXPECT_EQ(word(b) & 0x03, 0x01);
        EXPECT_EQ(word(b + 16), 1920) << "BytesPerScanLine still given";
    }
}

TEST(Vesa, WindowBAbsentUnlessConfigured) {
    pc::VirtualPc m(quiet_config());
    int10(m, 0x4F02, 0x0101);
    // BL selects the window, 1 being window B.
    EXPECT_NE(int10(m, 0x4F05, 0x0001, 0, 1).ax, 0x004F);
}

}  // namespace
