// The mouse and XMS drivers as Flicka calls them.
#include <gtest/gtest.h>
#include <cstring>
#include "pc/mouse.h"
#include "pc/xms.h"
#include "tests/pc_video/bios.h"
#include "pc/virtual_pc.h"

using namespace pcvideo_test;

namespace {

pc::Regs int33(pc::VirtualPc& m, uint16_t ax, uint16_t bx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    m.int33(r);
    return r;
}

TEST(Mouse, ResetAndPressCountsPerButtonSinceTheLastCall) {
    pc::VirtualPc m(quiet_config());
    EXPECT_EQ(int33(m, 0).ax, 0xFFFF);
    EXPECT_EQ(int33(m, 5, 0).bx, 0);
    m.mouse().press(0);
    m.mouse().press(0);
    m.mouse().press(1);
    // BX goes in as the button number and comes back as its press count; reading it sets that
    // button's count to zero.
    EXPECT_EQ(int33(m, 5, 0).bx, 2);
    EXPECT_EQ(int33(m, 5, 0).bx, 0) << "counted since the last call";
    EXPECT_EQ(int33(m, 5, 1).bx, 1) << "the right button kept its own count";
    EXPECT_EQ(int33(m, 5, 1).bx, 0);
    m.mouse().press(1);
    EXPECT_EQ(int33(m, 0).ax, 0xFFFF);
    EXPECT_EQ(int33(m, 5, 1).bx, 0) << "a reset clears the counts";
}

TEST(Mouse, AbsentDriverLeavesRegisters) {
    pc::MachineConfig c = quiet_config();
    c.no_mouse = true;
    pc::VirtualPc m(c);
    // AX went in as 0, so 0 coming back means that nothing answered, as the 5 does below.
    EXPECT_EQ(int33(m, 0).ax, 0);
    m.mouse().press(0);
    EXPECT_EQ(int33(m, 5, 0).ax, 5);
}

// SetUp asks INT 2Fh for the driver's entry address, and call and move then reach it by far call
// with the function number in AH. Every test gets a machine of its own.
class XmsTest : public ::testing::Test {
protected:
    pc::Regs call(uint8_t ah, uint16_t dx = 0) {
        pc::Regs r;
        r.ah = ah;
        r.dx = dx;
        m.far_call(entry, r);
        return r;
    }
    // The 16-byte move structure at 3000:0000.
    pc::Regs move(uint32_t length, uint16_t src_handle, uint32_t src_offset, uint16_t dst_handle, uint32_t dst_offset) {
        // The structure lies at 0600:0000, where DS:SI points: length at 0, source handle at 4,
        // source offset at 6, destination handle at 10, destination offset at 12. Storing it byte
        // by byte, low byte first, also avoids an unaligned 32-bit write at 6.
        uint8_t* s = m.far_ptr(0x0600, 0);
        auto put32 = [](uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); };
        put32(s, length);
        s[4] = uint8_t(src_handle);
        s[5] = uint8_t(src_handle >> 8);
        put32(s + 6, src_offset);
        s[10] = uint8_t(dst_handle);
        s[11] = uint8_t(dst_handle >> 8);
        put32(s + 12, dst_offset);
        pc::Regs r;
        r.ah = 0x0B;
        r.ds = 0x0600;
        r.si = 0;
        m.far_call(entry, r);
        return r;
    }
    void SetUp() override {
        pc::Regs r;
        r.ax = 0x4300;
        m.int2f(r);
        // A failure here skips the test body, so no call goes through an unset entry.
        ASSERT_EQ(r.al, 0x80);
        r.ax = 0x4310;
        m.int2f(r);
        entry = {r.es, r.bx};
    }
    pc::VirtualPc m{quiet_config()};
    pc::FarPtr entry;
};

TEST_F(XmsTest, AllocateMoveAndFreeRoundTrip) {
    EXPECT_EQ(call(0x08).ax, 15 * 1024);
    pc::Regs r = call(0x09, 10);
    ASSERT_EQ(r.ax, 1);
    uint16_t handle = r.dx;
    EXPECT_EQ(call(0x0C, handle).ax, 1);
    EXPECT_EQ(call(0x08).ax, 15 * 1024 - 10);

    uint8_t* out = m.far_ptr(0x0800, 0x0010);
    for (int i = 0; i < 1002; ++i) out[i] = uint8_t(i * 13);
    // Conventional 4000:0010 into the block at 1001, and back to 5000:0000.
    EXPECT_EQ(move(1002, 0, 0x08000010, handle, 1001).ax, 1);
    // Handle 0 stands for conventional memory, and its offset is then a far pointer with the
    // segment in the high word: 0A000000h is 0A00:0000. The length must be even, but the block
    // offset 1001 may be odd.
    EXPECT_EQ(move(1002, handle, 1001, 0, 0x0A000000).ax, 1);
    EXPECT_EQ(std::memcmp(m.far_ptr(0x0A00, 0), out, 1002), 0);

    EXPECT_EQ(call(0x0A, handle).bl, 0xAB) << "a locked block is not freed";
    EXPECT_EQ(call(0x0D, handle).ax, 1);
    EXPECT_EQ(call(0x0A, handle).ax, 1);
    EXPECT_EQ(call(0x08).ax, 15 * 1024);
    EXPECT_EQ(call(0x0A, handle).bl, 0xA2) << "freed twice";
}

TEST_F(XmsTest, MovesOutsideTheirRangesAreRefused) {
    uint16_t handle = call(0x09, 1).dx;
    struct Case { const char* what; uint32_t length; uint16_t sh; uint32_t so; uint16_t dh; uint32_t d_off; uint8_t error; };
    // Each row breaks one rule. 1024 bytes at offset 2 would end at 1026 in a 1024-byte block, and
    // 16 bytes from 9FFF:0008, linear 9FFF8h, would cross A0000h.
    const Case cases[] = {
        {"odd length", 1001, 0, 0x08000000, handle, 0, 0xA7},
        {"past the block's end", 1024, 0, 0x08000000, handle, 2, 0xA6},
        {"unknown source handle", 2, 77, 0, handle, 0, 0xA3},
        {"unknown destination handle", 2, handle, 0, 99, 0, 0xA5},
        {"conventional memory past 640 KB", 16, handle, 0, 0, 0x9FFF0008, 0xA6},
        {"source offset past the block", 2, handle, 1023, 0, 0x08000000, 0xA4},
    };
    std::memset(m.far_ptr(0x0800, 0), 0x11, 1024);
    for (const Case& c : cases) {
        pc::Regs r = move(c.length, c.sh, c.so, c.dh, c.d_off);
        EXPECT_EQ(r.ax, 0) << c.what;
        EXPECT_EQ(r.bl, c.error) << c.what;
    }
    // A valid move from the block must replace the 11h at 0800:0000 with 0; had the odd-length
    // move run, 11h would have come back.
    EXPECT_EQ(move(2, handle, 0, 0, 0x08000000).ax, 1);
    EXPECT_EQ(m.far_ptr(0x0800, 0)[0], 0) << "nothing was moved by the refused calls";
}

TEST(Xms, ConfiguredAmountAndAbsence) {
    {
        pc::MachineConfig c = quiet_config();
        c.xms_kb = 100;
        pc::VirtualPc m(c);
        pc::Regs r;
        r.ah = 0x09;
        r.dx = 101;
        // One KB more than configured is refused whole, and the free amount stays at 100.
        m.far_call(pc::Xms::kEntry, r);
        EXPECT_EQ(r.ax, 0);
        EXPECT_EQ(r.bl, 0xA0);
        r = pc::Regs{};
        r.ah = 0x08;
        m.far_call(pc::Xms::kEntry, r);
        EXPECT_EQ(r.ax, 100);
    }
    {
        pc::MachineConfig c = quiet_config();
        c.no_xms = true;
        pc::VirtualPc m(c);
        pc::Regs r;
        r.ax = 0x4300;
        m.int2f(r);
        EXPECT_EQ(r.al, 0);
    }
}

}  // namespace
