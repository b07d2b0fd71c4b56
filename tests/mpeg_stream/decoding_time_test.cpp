#include <gtest/gtest.h>
#include "mpeg/player/time.h"

// The decoding time is printed in whole seconds, rounded to nearest.
TEST(DecodingTime, RoundsHundredthsToTheNearestSecond) {
    const struct {
        int32_t hundredths, seconds;
    } cases[] = {{0, 0}, {49, 0}, {50, 1}, {149, 1}, {150, 2}, {8639999, 86400}, {8640000 + 8640049, 172800}};
    for (const auto& k : cases) EXPECT_EQ(torvo::rounded_seconds(k.hundredths), k.seconds) << k.hundredths;
}
