#include <gtest/gtest.h>
#include "pc/machine.h"

TEST(Machine, FarPointerReachesConventionalMemory) {
    pc::Machine m;
    m.poke16(0x1234, 0x0010, 0xBEEF);
    EXPECT_EQ(m.peek16(0x1235, 0x0000), 0xBEEF);
}
