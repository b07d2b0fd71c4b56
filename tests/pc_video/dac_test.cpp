// The DAC through its ports and through INT 10h, and the retrace status.
#include <gtest/gtest.h>
#include "pc/clock.h"
#include "pc/video/video.h"
#include "tests/pc_video/bios.h"
#include "pc/virtual_pc.h"

using namespace pcvideo_test;

namespace {

const uint8_t* entry(pc::VirtualPc& m, unsigned i) { return m.video().dac().data() + 3 * i; }

TEST(Dac, PortProtocolAutoIncrementsAndKeepsSixBits) {
    pc::VirtualPc m(quiet_config());
    m.out8(0x3C8, 254);
    const uint8_t values[] = {1, 2, 3, 0x41, 0x7F, 0xFF, 7, 8, 9};  // 254, 255, then wraps to 0
    for (uint8_t v : values) m.out8(0x3C9, v);
    EXPECT_EQ(entry(m, 254)[0], 1);
    EXPECT_EQ(entry(m, 254)[2], 3);
    EXPECT_EQ(entry(m, 255)[0], 0x01);
    EXPECT_EQ(entry(m, 255)[1], 0x3F);
    EXPECT_EQ(entry(m, 255)[2], 0x3F);
    EXPECT_EQ(entry(m, 0)[0], 7);
    EXPECT_EQ(entry(m, 0)[2], 9);
    // A new index restarts the triple.
    m.out8(0x3C8, 10);
    m.out8(0x3C9, 5);
    m.out8(0x3C8, 11);
    m.out8(0x3C9, 4);
    m.out8(0x3C9, 5);
    m.out8(0x3C9, 6);
    EXPECT_EQ(entry(m, 11)[0], 4);
    // Read back through 3C7h.
    m.out8(0x3C7, 11);
    EXPECT_EQ(m.in8(0x3C9), 4);
    EXPECT_EQ(m.in8(0x3C9), 5);
    EXPECT_EQ(m.in8(0x3C9), 6);
}

TEST(Dac, BlockLoadFromMachineMemoryAndSingleRegister) {
    pc::VirtualPc m(quiet_config());
    uint8_t* table = m.far_ptr(0x0600, 0x0100);
    for (int i = 0; i < 768; ++i) table[i] = uint8_t(i % 64);
    int10(m, 0x1012, 0, 256, 0x0100, 0x0600);
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned k = 0; k < 3; ++k) ASSERT_EQ(entry(m, i)[k], (3 * i + k) % 64) << i;
    int10(m, 0x1012, 250, 2, 0x0100, 0x0600);  // part of the table, from 250
    EXPECT_EQ(entry(m, 250)[0], 0);
    EXPECT_EQ(entry(m, 251)[2], 5);
    int10(m, 0x1010, 7, 0x0203, 0x0100);  // DH red, CH green, CL blue
    EXPECT_EQ(entry(m, 7)[0], 1);
    EXPECT_EQ(entry(m, 7)[1], 2);
    EXPECT_EQ(entry(m, 7)[2], 3);
    int10(m, 0x1001, 0x2A00);
    EXPECT_EQ(m.video().border(), 0x2A);
}

// A wait for the retrace start, as the players write it.
void wait_retrace(pc::VirtualPc& m) {
    while (m.in8(0x3DA) & 0x08) {}
    while (!(m.in8(0x3DA) & 0x08)) {}
}

TEST(Retrace, SeventyTimesASecondOnTheVirtualClock) {
    for (uint64_t seconds : {1, 3}) {
        pc::VirtualPc m(quiet_config());
        int retraces = 0;
        while (m.clock().peek_us() < seconds * 1000000) {
            wait_retrace(m);
            ++retraces;
        }
        EXPECT_NEAR(retraces, 70 * int(seconds), 1) << seconds;
    }
}

TEST(Retrace, BitIsSetOnlyBriefly) {
    pc::VirtualPc m(quiet_config());
    int set = 0, reads = 0;
    while (m.clock().peek_us() < 1000000) {
        set += (m.in8(0x3DA) & 0x08) != 0;
        ++reads;
    }
    EXPECT_GE(set, 70);         // every retrace was seen
    EXPECT_LT(set, reads / 4);  // and it is a small part of each refresh
}

}  // namespace
