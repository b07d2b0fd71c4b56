#include <gtest/gtest.h>
#include "pc/virtual_pc.h"

TEST(Machine, FarPointerReachesConventionalMemory) {
    pc::VirtualPc m;
    m.poke16(0x0634, 0x0010, 0xBEEF);  // in the program's own block (free memory is poisoned under ASan)
    EXPECT_EQ(m.peek16(0x0635, 0x0000), 0xBEEF);
}
