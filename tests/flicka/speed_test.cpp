// The frame period of a speed, and the speed of a file's frame time.
#include <gtest/gtest.h>
#include "avi/player/player.h"

namespace {

struct PeriodCase {
    uint16_t speed;
    bool tenths;
    bool double_period;
    uint16_t period;
};

TEST(ComputePeriod, TimerUnitsPerFrame) {
    const PeriodCase cases[] = {
        {15, false, false, 311}, {30, false, false, 156}, {99, false, false, 47}, {1, false, false, 4670},
        {5, true, false, 9340},  {2, true, false, 23350}, {2, true, true, 46700}, {9, true, false, 5188},
    };
    for (const auto& c : cases) {
        flicka::PlayerOptions o;
        o.speed = c.speed;
        o.speed_tenths = c.tenths;
        EXPECT_EQ(flicka::compute_period(o, c.double_period), c.period) << c.speed << (c.tenths ? " tenths" : "");
    }
}

struct RateCase {
    uint32_t rate;
    uint16_t speed;
    bool tenths;
    bool double_period;
};

TEST(SpeedFromFile, MicrosecondsPerFrameToSpeed) {
    const RateCase cases[] = {
        {66666, 15, false, false},    // u = 666
        {33333, 30, false, false},
        {1000000, 1, false, false},   // u = 10,000
        {1090000, 1, false, false},   // u = 10,900: still whole frames per second
        {1100000, 9, true, false},    // tenths from here on
        {2000000, 5, true, false},
        {4050000, 2, true, false},    // u capped at 50,000 from here on
        {6553599, 2, true, false},
        {6553600, 2, true, true},     // high word 100: capped and doubled
        {7000000, 2, true, true},
        {99, 10001, false, false},    // u = 0 is taken as 1 (a remainder of 0 rounds up over 1)
        {0, 10001, false, false},
    };
    for (const auto& c : cases) {
        flicka::PlayerOptions o;
        flicka::AviInfo info;
        info.double_period = !c.double_period;  // must be replaced either way
        flicka::speed_from_file(o, info, c.rate);
        EXPECT_EQ(o.speed, c.speed) << c.rate;
        EXPECT_EQ(o.speed_tenths, c.tenths) << c.rate;
        EXPECT_EQ(info.double_period, c.double_period) << c.rate;
    }
}

TEST(SpeedFromFile, FastestFileRateGivesNoWait) {
    flicka::PlayerOptions o;
    flicka::AviInfo info;
    flicka::speed_from_file(o, info, 50);
    EXPECT_EQ(flicka::compute_period(o, info.double_period), 0);
}

}  // namespace
