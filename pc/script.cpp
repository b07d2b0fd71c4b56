/*
 * Turns key script text into a time-ordered list of input events, and single host bytes into BIOS
 * key words. parse_script cuts the text at commas and each item at its first colon, giving the
 * left part to parse_time and the right to parse_event, which takes its one-character keys from
 * key_for_byte. The first bad item ends the parse with a message, which the machine's constructor
 * throws.
 */
#include "pc/script.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "pc/keys.h"

namespace pc {

namespace {

// US keyboard scan codes of the printable ASCII characters, from 20h.
constexpr uint8_t kScan[96] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0-9:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @A-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // P-Z[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // `a-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,  // p-z{|}~ DEL
};

struct Named { const char* name; uint16_t key; };
constexpr Named kNamed[] = {
    {"esc", kKeyEsc}, {"space", kKeySpace}, {"enter", kKeyEnter}, {"tab", kKeyTab}, {"backspace", kKeyBackspace},
    {"up", kKeyUp}, {"down", kKeyDown}, {"left", kKeyLeft}, {"right", kKeyRight}, {"ctrl-c", kKeyCtrlC},
};

bool parse_time(const std::string& t, uint64_t& us) {
    if (t.empty()) return false;
    double scale = 1e6;
    std::string num = t;
    // "ms" is tried before "s" because both end in s: "250ms" becomes 250 * 1000 = 250000 us,
    // while "1.5s" or a bare "1.5" becomes 1500000.
    if (num.size() > 2 && num.compare(num.size() - 2, 2, "ms") == 0) { scale = 1e3; num.resize(num.size() - 2); }
    else if (num.back() == 's') num.pop_back();
    // Keeps out signs, exponents, hex and "inf", all of which strtod would accept.
    if (num.empty() || num.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    double v = std::strtod(num.c_str(), &end);
    // "1.2.3" passes the character test but strtod stops at the second dot. The upper limit
    // applies before scaling, so the product fits easily in 64 bits.
    if (*end != '\0' || v < 0 || v > 1e7) return false;
    us = uint64_t(v * scale + 0.5);
    return true;
}

bool parse_event(const std::string& name, InputEvent& e) {
    // Case counts here: "a" gives 1E61h and "A" 1E41h. Longer names are matched in lower case.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        e.key = key_for_byte(uint8_t(name[0]));
        return true;
    }
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const Named& n : kNamed)
        if (lower == n.name) { e.key = n.key; return true; }
    if (lower == "ctrl-break") { e.kind = InputEvent::kCtrlBreak; return true; }
    if (lower == "left-click" || lower == "right-click") {
        e.kind = InputEvent::kMouse;
        e.button = lower[0] == 'l' ? 0 : 1;
        return true;
    }
    return false;
}

}  // namespace

uint16_t key_for_byte(uint8_t c) {
    switch (c) {
    case kCharEsc: return kKeyEsc;
    case kCharEnter: case 0x0A: return kKeyEnter;
    case kCharTab: return kKeyTab;
    case kCharBackspace: return kKeyBackspace;
    case kCharDelete: return kKeyBackspace;
    case kCharCtrlC: return kKeyCtrlC;
    }
    if (c >= 0x20 && c < 0x80) return uint16_t(kScan[c - 0x20] << 8 | c);
    // Byte 01h borrows the scan code of 'a', giving 1E01h.
    if (c >= 1 && c <= 26) return uint16_t(kScan['a' + c - 1 - 0x20] << 8 | c);  // Ctrl-letter
    return c;
}

bool parse_script(const std::string& text, std::vector<InputEvent>& events, std::string& error) {
    events.clear();
    size_t pos = 0;
    // Empty text is a valid script without events, but a trailing comma leaves an empty item,
    // which fails for want of a colon.
    while (pos <= text.size() && !text.empty()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t colon = item.find(':');
        InputEvent e;
        if (colon == std::string::npos || !parse_time(item.substr(0, colon), e.time_us)) {
            error = "bad time in key script item \"" + item + "\" (expected e.g. 1.5s:space)";
            return false;
        }
        if (!parse_event(item.substr(colon + 1), e)) {
            error = "unknown key \"" + item.substr(colon + 1) + "\" in key script";
            return false;
        }
        events.push_back(e);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    // Delivery stops at the first event not yet due, so order matters; a stable sort keeps events
    // of equal time as written.
    std::stable_sort(events.begin(), events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.time_us < b.time_us; });
    return true;
}

}  // namespace pc
