// Scripted input: "0.5s:space,1s:s,2.5s:esc,3s:left-click" -> events at machine times.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct InputEvent {
    enum Kind { kKey, kCtrlBreak, kMouse };
    uint64_t time_us = 0;
    Kind kind = kKey;
    uint16_t key = 0;   // kKey: scan code in the high byte, character in the low byte
    int button = 0;     // kMouse: 0 left, 1 right
};

// Times are seconds ("1.5s", "1.5") or milliseconds ("200ms"). Keys: a letter or
// digit, esc, space, enter, tab, backspace, up, down, left, right, ctrl-c,
// ctrl-break; mouse: left-click, right-click. Events come out sorted by time
// (the script's order among equal times). On a fault: false and `error` says where.
bool parse_script(const std::string& text, std::vector<InputEvent>& events, std::string& error);

// Scan code and character of a host byte as the BIOS would put it in its buffer.
uint16_t key_for_byte(uint8_t c);

}  // namespace pc
