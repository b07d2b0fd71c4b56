// How one virtual PC is put together; pcrun's options map onto these fields.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

// How the window scales the screen: nearest pixel, integer scale then smoothed, or smoothed.
enum class Scaling { kNearest, kSharp, kLinear };

struct MachineConfig {
    bool headless = false;        // no window even when SDL2 and a display are there
    bool virtual_clock = false;   // time passes only as the program reads it
    std::string keys;             // scripted input, e.g. "0.5s:space,1s:s,2.5s:esc,3s:left-click"
    std::string record_dir;       // write each displayed graphics frame as NNNNNN.ppm here
    std::string snapshot;         // write the last graphics frame shown to this .ppm (.png: PNG)
    bool record_png = false;      // the recorder writes NNNNNN.png instead
    std::string program;          // the program's name in the window title ("TORVO")
    Scaling scaling = Scaling::kNearest;
    int window_width = 640, window_height = 480;  // the window's size when it opens
    bool no_sound = false;        // sound goes to no audio device
    std::string record_audio;     // write what the machine played to this .wav, on machine time
    int threads = 0;              // worker threads for the programs' parallel work; 0 = every core
    bool no_vga = false;          // the display combination call reports no colour VGA
    bool no_vesa = false;         // no VESA BIOS
    bool no_xms = false;          // no XMS driver
    uint32_t xms_kb = 15 * 1024;  // free extended memory
    uint32_t memory_kb = 0;       // conventional memory free for blocks; 0 = default
    bool no_mouse = false;
    bool vesa_window_b = false;       // VESA window A not writable, window B is
    bool vesa_no_winfunc = false;     // the far window function does not answer 4Fh
    bool vesa_no_resolution = false;  // ModeAttributes bit 1 clear
    uint32_t vesa_granularity_kb = 64;  // step of the VESA window positions, 1 to 64 KB
    // Host descriptors behind DOS handles 0, 1 and 2 (tests point them at pipes or files).
    int in_fd = 0, out_fd = 1, err_fd = 2;
    // Standard output that is no terminal written in larger pieces (Dos::release_output);
    // off, each write goes out as the program makes it.
    bool hold_output = true;
    // Standard input that is not a terminal is read as keys (otherwise it is left to
    // the program, which may open it as a file: /dev/stdin).
    bool stdin_keys = false;
};

}  // namespace pc
