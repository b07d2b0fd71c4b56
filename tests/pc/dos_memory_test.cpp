#include <gtest/gtest.h>
#include <cstring>
#include "pc/dos/memory_blocks.h"
#include "pc/virtual_pc.h"
#include "pc/sanitizer.h"
#include "pc_test_util.h"

namespace {

TEST(DosMemory, AllocateFreeResizeInMachineMemory) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    pc::Dos& dos = m.dos();
    EXPECT_TRUE(dos.resize(dos.psp_segment(), 0x500).ok());  // the program shrinks itself
    auto a = dos.allocate(0x1000);
    auto b = dos.allocate(0x6880);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_GE(a.value, dos.psp_segment() + 0x500u);
    EXPECT_GE(b.value, a.value + 0x1000u);
    std::memset(m.far_ptr(uint16_t(b.value), 0), 0x5A, 0x10000);  // the block is real memory
    EXPECT_EQ(m.peek8(uint16_t(b.value + 0xFFF), 0xF), 0x5A);
    EXPECT_TRUE(dos.resize(uint16_t(a.value), 0x800).ok());
    EXPECT_EQ(dos.resize(uint16_t(a.value), 0x2000).value, pc::kInsufficientMemory);  // b is in the way
    EXPECT_TRUE(dos.free(uint16_t(a.value)).ok());
    EXPECT_EQ(dos.free(uint16_t(a.value)).value, pc::kInvalidBlock);
    EXPECT_EQ(dos.resize(0x1234, 1).value, pc::kInvalidBlock);
}

TEST(DosMemory, FailureReportsTheLargestBlockAndLeavesTheStrategy) {
    pc_test::Captured cap;
    pc::MachineConfig config = cap.config();
    config.memory_kb = 400;  // less than the 418 KB block asked for below
    pc::VirtualPc m(config);
    pc::Dos& dos = m.dos();
    ASSERT_TRUE(dos.set_strategy(2).ok());
    auto r = dos.allocate(0x6880);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.value, pc::kInsufficientMemory);
    EXPECT_EQ(dos.largest_free(), 400 * 64);
    EXPECT_EQ(dos.get_strategy(), 2);
    EXPECT_TRUE(dos.allocate(400 * 64).ok());
    EXPECT_EQ(dos.largest_free(), 0);
}

TEST(DosMemory, DefaultBudgetIsConventionalMemoryLessTheProgram) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    uint32_t free_kb = m.dos().largest_free() / 64;
    EXPECT_GT(free_kb, 450u);
    EXPECT_LT(free_kb, 640u);
}

TEST(DosMemory, StrategiesPlaceBlocks) {
    // Program 0x100..0x200; gaps of 0x100 (after a hole is freed) and the rest to 0x1000.
    pc::MemoryBlocks blocks(0x100, 0x100, 0x1000, 0xFFFFFFFF);
    uint16_t a, b, c, largest;
    ASSERT_TRUE(blocks.allocate(0x300, a, largest));  // 0x200
    ASSERT_TRUE(blocks.allocate(0x100, b, largest));  // 0x500
    ASSERT_TRUE(blocks.free(a));
    ASSERT_TRUE(blocks.allocate(0x80, c, largest));
    EXPECT_EQ(c, 0x200);  // first fit: the first hole
    blocks.free(c);
    blocks.set_strategy(1);
    ASSERT_TRUE(blocks.allocate(0x80, c, largest));
    EXPECT_EQ(c, 0x200);  // best fit: the smaller hole
    blocks.free(c);
    blocks.set_strategy(2);
    ASSERT_TRUE(blocks.allocate(0x80, c, largest));
    EXPECT_EQ(c, 0x1000 - 0x80);  // last fit: the top of the last hole
    EXPECT_FALSE(blocks.set_strategy(7));
    EXPECT_EQ(blocks.strategy(), 2);
    EXPECT_FALSE(blocks.allocate(0, c, largest));
}

}  // namespace

namespace {

// In sanitizer builds the memory no program owns is poisoned: a write one byte past a
// block, or into a freed one, is reported where it happens.
TEST(MemoryPoisoning, OverrunsPastABlockAreReportedInSanitizerBuilds) {
    if (!pc::kAddressSanitizer) GTEST_SKIP() << "not a sanitizer build";
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    pc::DosResult a = m.dos().allocate(1), b = m.dos().allocate(4);
    ASSERT_TRUE(a.ok() && b.ok());
    volatile uint8_t* first = m.far_ptr(uint16_t(a.value), 0);
    volatile uint8_t* second = m.far_ptr(uint16_t(b.value), 0);
    first[15] = 1;
    second[63] = 1;
    EXPECT_DEATH(second[64] = 1, "use-after-poison");
    ASSERT_TRUE(m.dos().resize(uint16_t(b.value), 2).ok());
    EXPECT_DEATH(second[32] = 1, "use-after-poison");
    ASSERT_TRUE(m.dos().free(uint16_t(a.value)).ok());
    EXPECT_DEATH(first[0] = 1, "use-after-poison");
}

}  // namespace
