/*
 * Turns command-line words into settings of a pc::MachineConfig through one table that serves both
 * the parser and the help text, so a new row adds an option to both. parse_options splits a word
 * into name and value, finds the row of that name and calls its apply, which checks the value and
 * either writes the config or fills in the error. Options are applied in command-line order
 * straight to the caller's config, so a repeated option keeps its last value, and when a later one
 * fails the earlier ones stay applied.
 */
#include "tools/pcrun/options.h"
#include <cstdlib>
#include <cstring>
#include "pc/script.h"

namespace pcrun {

namespace {

// Accepts a decimal number from low to high that fills the whole string; out is written only on
// success, so callers can pass a config field directly. Trailing text fails because strtoul stops
// at it: "64k" leaves end on 'k'. A number too big for strtoul comes back as ULONG_MAX, which the
// test against high turns away.
bool number(const char* value, uint32_t low, uint32_t high, uint32_t& out) {
    if (!value || !*value) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(value, &end, 10);
    // strtoul takes a minus sign and wraps the result round to a large unsigned value, hence the
    // separate test for '-'.
    if (*end != '\0' || value[0] == '-' || v < low || v > high) return false;
    out = uint32_t(v);
    return true;
}

// The vector is built during static initialization, so it must not be used from another file's
// static initializers. The lambdas capture nothing, which lets them convert to the plain function
// pointer in Option; what they need has to come in through the arguments.
const std::vector<Option> kOptions = {
    {"--headless", nullptr, "no window, even when a display is there",
     [](pc::MachineConfig& c, const char*, std::string&) { c.headless = true; return true; }},
    {"--clock", "real|virtual", "virtual: time passes only as the program reads it (deterministic)",
     [](pc::MachineConfig& c, const char* v, std::string& e) {
         if (std::strcmp(v, "virtual") == 0) c.virtual_clock = true;
         else if (std::strcmp(v, "real") == 0) c.virtual_clock = false;
         else { e = "--clock takes real or virtual, not \"" + std::string(v) + "\""; return false; }
         return true;
     }},
    {"--keys", "SCRIPT", "input at machine times, e.g. 0.5s:space,1s:s,2.5s:esc,3s:left-click",
     [](pc::MachineConfig& c, const char* v, std::string& e) {
         std::vector<pc::InputEvent> events;
         // Parsed here only to report a bad script before the machine is built: the events are
         // dropped and the config gets the text itself.
         if (!pc::parse_script(v, events, e)) { e = "--keys: " + e; return false; }
         c.keys = v;
         return true;
     }},
    {"--stdin-keys", nullptr, "standard input that is not a terminal is read as keys (printf 'x' | pcrun ...)",
     [](pc::MachineConfig& c, const char*, std::string&) { c.stdin_keys = true; return true; }},
    {"--memory", "KB", "conventional memory free for DOS blocks (1-640; default 640 KB less the program)",
     [](pc::MachineConfig& c, const char* v, std::string& e) {
         if (!number(v, 1, 640, c.memory_kb)) { e = "--memory takes a number of KB from 1 to 640"; return false; }
         return true;
     }},
    {"--record", "DIR", "write each displayed graphics frame as DIR/NNNNNN.ppm (.png with --record-format png)",
     [](pc::MachineConfig& c, const char* v, std::string&) { c.record_dir = v; return true; }},
    {"--snapshot", "FILE", "write the last graphics frame shown (PNG when FILE ends in .png, else PPM)",
     [](pc::MachineConfig& c, const char* v, std::string&) { c.snapshot = v; return true; }},
    {"--record-format", "ppm|png", "the picture format of --record (default ppm)",
     [](pc::MachineConfig& c, const char* v, std::string& e) {
         if (std::strcmp(v, "png") == 0) c.record_png = true;
         else if (std::strcmp(v, "ppm") == 0) c.record_png = false;
         else { e = "--record-format takes ppm or png, not \"" + std::string(v) + "\""; return false; }
         return true;
     }},
    {"--scale", "nearest|sharp|linear", "window scaling: nearest pixel (default), whole multiple then smooth, smooth",
     [](pc::MachineConfig& c, const char* v, std::string& e) {
         if (std::strcmp(v, "nearest") == 0) c.scaling = pc::Scaling::kNearest;
         else if (std::strcmp(v, "sharp") == 0) c.scaling = pc::Scaling::kSharp;
         else if (std::strcmp(v, "linear") == 0) c.scaling = pc::Scaling::kLinear;
         else { e = "--scale takes nearest, sharp or linear, not \"" + std::string(v) + "\""; return false; }
         return true;
     }},
    {"--window", "WxH", "the window's size when it opens (default 640x480; the picture stays 4:3)",
     [](pc::MachineConfig& c, const char* v, std::string& e) {
         uint32_t w = 0, h = 0;
         // Splits at the first 'x': "1280x960" gives "1280" and "960", while "1280x960x2" fails
         // because number() stops at the second 'x'.
         const char* x = std::strchr(v, 'x');
         std::string width = x ? std::string(v, size_t(x - v)) : "";
         // The test of x comes first, since x + 1 means nothing when no 'x' was found. Both sizes
         // go to locals, so a bad height does not leave a new width in the config.
         if (!x || !number(width.c_str(), 64, 16384, w) || !number(x + 1, 48, 16384, h)) {
             e = "--window takes a size such as 1280x960 (64x48 to 16384x16384)";
             return false;
         }
         c.window_width = int(w);
         c.window_height = int(h);
         return true;
     }},
    {"--no-vga", nullptr, "the display combination call reports no colour VGA",
     [](pc::MachineConfig& c, const char*, std::string&) { c.no_vga = true; return true; }},
    {"--no-vesa", nullptr, "no VESA BIOS",
     [](pc::MachineConfig& c, const char*, std::string&) { c.no_vesa = true; return true; }},
    {"--no-xms", nullptr, "no XMS driver",
     [](pc::MachineConfig& c, const char*, std::string&) { c.no_xms = true; return true; }},
    {"--xms", "KB", "free extended memory (default 15360)",
     [](pc::MachineConfig& c, const char* v, std::string& e) {
         if (!number(v, 0, 65535, c.xms_kb)) { e = "--xms takes a number of KB from 0 to 65535"; return false; }
         return true;
     }},
    {"--no-mouse", nullptr, "no mouse driver",
     [](pc::MachineConfig& c, const char*, std::string&) { c.no_mouse = true; return true; }},
    {"--vesa-window-b", nullptr, "VESA window A not writable, window B is",
     [](pc::MachineConfig& c, const char*, std::string&) { c.vesa_window_b = true; return true; }},
    {"--vesa-no-winfunc", nullptr, "the VESA window function does not answer",
     [](pc::MachineConfig& c, const char*, std::string&) { c.vesa_no_winfunc = true; return true; }},
    {"--vesa-no-resolution", nullptr, "VESA modes report no resolution information",
     [](pc::MachineConfig& c, const char*, std::string&) { c.vesa_no_resolution = true; return true; }},
    {"--vesa-granularity", "KB", "step of the VESA window positions (default 64)",
     [](pc::MachineConfig& c, const char* v, std::string& e) {
         if (!number(v, 1, 64, c.vesa_granularity_kb)) { e = "--vesa-granularity takes a number of KB from 1 to 64"; return false; }
         return true;
     }},
    {"--no-sound", nullptr, "play sound to no audio device",
     [](pc::MachineConfig& c, const char*, std::string&) { c.no_sound = true; return true; }},
    {"--threads", "N", "worker threads the programs may use (default 0: every core; 1: none besides the program's)",
     [](pc::MachineConfig& c, const char* v, std::string& e) {
         uint32_t n = 0;
         if (!number(v, 0, 1024, n)) { e = "--threads takes a number from 0 to 1024"; return false; }
         c.threads = int(n);
         return true;
     }},
    {"--record-audio", "FILE.wav", "write the sound played, on machine time (silence where there was none)",
     [](pc::MachineConfig& c, const char* v, std::string&) { c.record_audio = v; return true; }},
};

}  // namespace

const std::vector<Option>& options() { return kOptions; }

// Example: for "pcrun --xms 1024 -- torvo a", the option at index 1 takes index 2 as its value,
// "--" at 3 is skipped, and next becomes 4, the index of "torvo". next is written only on success,
// and equals argc when no word follows the options.
bool parse_options(int argc, char** argv, int first, pc::MachineConfig& config, int& next, std::string& error) {
    int i = first;
    for (; i < argc; ++i) {
        std::string word = argv[i];
        if (word == "--") { ++i; break; }
        // A lone "-" is too short to be an option, so it ends the options and counts as the
        // program name.
        if (word.size() < 2 || word[0] != '-') break;
        std::string name = word, inline_value;
        bool has_inline = false;
        // Only the first '=' splits, so "--snapshot=a=b.png" has the value "a=b.png". has_inline
        // tells "--xms=", an empty value, from "--xms", whose value is the next word.
        size_t eq = word.find('=');
        if (eq != std::string::npos) {
            name = word.substr(0, eq);
            inline_value = word.substr(eq + 1);
            has_inline = true;
        }
        const Option* found = nullptr;
        for (const Option& o : kOptions)
            if (name == o.name) found = &o;
        if (!found) {
            error = "unknown option " + name + " (pcrun --help lists them)";
            return false;
        }
        const char* value = nullptr;
        // The next word is taken as the value whatever it looks like, even "--" or another
        // option's name; ++i keeps the loop from reading it again. An inline value points into
        // inline_value, which lasts only for this pass of the loop.
        if (found->value) {
            if (has_inline) value = inline_value.c_str();
            else if (i + 1 < argc) value = argv[++i];
            else { error = name + " needs a value (" + found->value + ")"; return false; }
        } else if (has_inline) {
            error = name + " takes no value";
            return false;
        }
        if (!found->apply(config, value, error)) return false;
    }
    next = i;
    return true;
}

std::string options_help() {
    std::string s;
    for (const Option& o : kOptions) {
        std::string left = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : "");
        // Help texts line up at column 28: "  --headless" is 12 characters and gets 16 spaces. A
        // left part of 28 or more, such as the 30 of "  --scale nearest|sharp|linear", gets two
        // spaces instead, so the two never run together.
        if (left.size() < 28) left.resize(28, ' ');
        else left += "  ";
        s += left + o.help + "\n";
    }
    return s;
}

}  // namespace pcrun
