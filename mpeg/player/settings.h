// TORVO's command-line settings and the run state every subsystem reads.
#pragma once
#include <cstdint>
#include <string>

namespace torvo {

struct Settings {
    int16_t quiet = 0;
    int16_t verbose = 0;
    int16_t dither = 0;            // 0 ordered, 1 fs2, 2 fs4, 3 gray, 4 true colour
    int16_t restricted_range = 1;
    int16_t adapter = -1;          // 0-10, -1 = no display
    uint16_t delay = 0;
    int16_t byte_transfers = 0;
    int16_t screen_only = 0;
    int16_t true_colour = 0;
    std::string input_name;
    std::string output_name;
    bool display_active = false;   // a graphics mode is on: fatal_error returns to text first

    // time_hundredths: the last reading and the days added, so time never runs backwards.
    int32_t last_time = -1;
    int32_t day_offset = 0;
};

}  // namespace torvo
