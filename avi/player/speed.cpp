// The frame rate of a file or of -S, and the frame period in timer units.
#include "avi/context.h"
#include "avi/player/player.h"

namespace flicka {

namespace {
// Integer quotient, plus one when the remainder is at least half the divisor.
uint32_t rounded_div(uint32_t a, uint32_t b) {
    uint32_t q = a / b;
    if (a % b >= b / 2) ++q;
    return q;
}
}  // namespace

void speed_from_file(PlayerOptions& options, AviInfo& info, uint32_t rate) {
    uint32_t high = rate >> 16;
    info.double_period = high > 99;
    if (info.double_period) rate = (99u << 16) | (rate & 0xFFFF);
    uint32_t u = rate / 100;
    // A frame time below 100 microseconds would divide by zero: take the fastest
    // rate a file can state.
    if (u == 0) u = 1;
    if (u <= 10900) {
        options.speed_tenths = false;
        options.speed = uint16_t(rounded_div(10000, u));
    } else {
        options.speed_tenths = true;
        if (u > 50000) u = 50000;
        uint32_t t = rounded_div(u, 1000);
        options.speed = uint16_t(rounded_div(100, t));
    }
}

uint16_t compute_period(const PlayerOptions& options, bool double_period) {
    uint32_t speed = options.speed ? options.speed : 1;
    uint32_t q = rounded_div(10000, speed);
    uint32_t period = rounded_div(q * 4670, options.speed_tenths ? 1000 : 10000);
    if (double_period) period *= 2;
    return uint16_t(period);
}

void compute_period(Context& c) {
    c.player.frame_period = compute_period(c.player.player_options, c.player.avi_info.double_period);
}

}  // namespace flicka
