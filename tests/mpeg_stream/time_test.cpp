#include "mpeg/player/time.h"
#include "pc/clock.h"
#include "tests/mpeg_stream/stream_harness.h"
#include "pc/virtual_pc.h"

TEST(TimeHundredths, CountsOnAcrossMidnight) {
    torvo_test::Console console;
    pc::VirtualPc machine(console.config());  // a virtual clock starts at midnight
    torvo::Context c(machine);
    machine.clock().advance(86399990000ull);  // 23:59:59.99
    int32_t before = torvo::time_hundredths(c);
    EXPECT_EQ(before, 8639999);
    machine.clock().advance(20000);  // past midnight: the time of day reads 00:00:00.01
    int32_t after = torvo::time_hundredths(c);
    EXPECT_EQ(after, 8640001);
    machine.clock().advance(1000000);
    EXPECT_EQ(torvo::time_hundredths(c), 8640101);
}
