// The machine's zero-filled memory blocks: zeros until written, and a stray access just past
// either end of a block of whole pages stops the process instead of reaching other memory.
#include <gtest/gtest.h>
#include "pc/zeroed_bytes.h"

namespace {

TEST(ZeroedBytes, ReadZeroAndKeepWrites) {
    for (size_t n : {size_t(100), size_t(4096), size_t(0xB0000), size_t(0x100000 + 0x10000)}) {
        pc::zeroed_bytes b(n);
        ASSERT_EQ(b.size(), n);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.data()) % 64, 0u);
        EXPECT_EQ(b[0], 0);
        EXPECT_EQ(b[n - 1], 0);
        b[0] = 1;
        b[n - 1] = 2;
        EXPECT_EQ(b.data()[0], 1);
        EXPECT_EQ(b.data()[n - 1], 2);
    }
}

TEST(ZeroedBytesDeathTest, AccessBeyondEitherEndFaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    pc::zeroed_bytes b(0x10000);
    volatile uint8_t* p = b.data();
    // Alignment leaves at most 63 spare bytes after the end; the page after them is closed.
    EXPECT_DEATH(p[0x10000 + 64] = 1, "");
    EXPECT_DEATH(p[-1] = 1, "");
}

}  // namespace
