// TORVO's command-line settings and the run state every subsystem reads.
#pragma once
#include <cstdint>
#include <string>

namespace torvo {

// -s n: the adapter whose mode set and bank sequence drive the screen.
enum class Adapter : int16_t {
    none = -1,  // no display: the screen is never touched
    vga = 0,
    vesa = 1,
    et4000 = 2,
    et3000 = 3,
    video7 = 4,
    paradise = 5,
    trident = 6,
    chips_and_tech = 7,
    ati = 8,
    orchid = 9,
    oaktech = 10,
};
constexpr int kAdapterCount = 11;  // vga .. oaktech

// -d n: the output method.
enum class Dither : int16_t {
    ordered = 0,
    fs2 = 1,        // Floyd-Steinberg, 2 weights
    fs4 = 2,        // Floyd-Steinberg, 4 weights
    gray = 3,
    truecolor = 4,  // 24 bit
};

// -p n: the chroma levels of the dithers' palette.
enum class Palette : int16_t {
    full_range = 0,
    restricted_range = 1,
};

struct Settings {
    int16_t quiet = 0;
    int16_t verbose = 0;
    Dither dither = Dither::ordered;
    Palette restricted_range = Palette::restricted_range;
    Adapter adapter = Adapter::none;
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
