// The command line: its working copy, the check for options outside the set, and
// the options themselves, each found anywhere after the file name.
#include <cstring>
#include <string>
#include "avi/context.h"
#include "avi/player/player.h"
#include "doslib/library.h"

namespace flicka {

namespace {

// Characters that may not follow '-' or '/' at the start of a word, in the order in
// which they are looked for (the first one present is named).
constexpr char kNotOptions[62] = {
    'A', 'B', 'E', 'J', 'K', 'N', 'O', 'P', 'Q', 'R', 'T', 'U', 'V', 'X', 'Y', 'Z',
    '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', ' ',
    '`', '~', '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '=', '+', '[', ']',
    '{', '\'', '}', '[', ']', ':', ';', '"', '<', ',', '>', '.', '-', '/', '|', '\\',
    '\0', '\r',
};

constexpr size_t kFileNameChars = 154;  // leaves room for ".AVI" and the NUL
// Command line bytes copied: an option's value (at most five digits after its letter)
// then stays inside command_copy wherever the option stands.
constexpr size_t kCopiedChars = doslib::kCommandCopySize - 6;

// The option's characters from its '-' or '/' to the end of its word, at most five.
std::string option_word(const doslib::Library& lib, int at) {
    std::string word;
    for (int i = at; i < at + 5 && i < int(doslib::kCommandCopySize); ++i) {
        char c = char(lib.command_copy[i]);
        if (c == '\0' || c == ' ' || c == '\r') break;
        word += c;
    }
    return word;
}

// Returns the length of the first word (the file name), which may exceed what
// file_name keeps.
size_t copy_command_line(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerState& p = c.player;
    const char* tail = c.machine.dos().command_tail();
    size_t length = std::strlen(tail);
    if (length > 255) length = 255;
    p.command_length = uint8_t(length);
    if (length == 0) return 0;
    std::memset(lib.command_copy, ' ', sizeof lib.command_copy);
    // The tail begins with the blank after the program name.
    size_t n = 0;
    for (size_t i = 1; i <= length && tail[i] != '\r' && tail[i] != '\0' && n < kCopiedChars; ++i, ++n) {
        uint8_t ch = uint8_t(tail[i]);
        if (ch >= 0x61) ch = uint8_t(ch - 0x20);
        if (ch == ' ') ch = 0;
        lib.command_copy[n] = ch;
    }
    // The first word is the file name. Only letters are upper-cased in it: host names
    // are matched without regard to case, and '~', '{', '|', '}' and bytes from 80h
    // up must stay what they are.
    p.file_name.fill(0);
    size_t k = 0;
    bool dotted = false;
    while (k < n && k < kFileNameChars && lib.command_copy[k] != 0) {
        char ch = tail[k + 1];
        p.file_name[k] = ch >= 'a' && ch <= 'z' ? char(ch - 0x20) : ch;
        if (ch == '.') dotted = true;
        ++k;
    }
    if (!dotted) std::memcpy(p.file_name.data() + k, ".AVI", 5);
    while (k < n && lib.command_copy[k] != 0) ++k;
    return k;
}

void range_error(Context& c, int at) {
    new_line(c);
    print_line(c, "Param value out of range: " + option_word(c.lib, at));
    c.lib.status = doslib::kFailure;
}

const char* copy_at(const doslib::Library& lib, int at) {
    return reinterpret_cast<const char*>(lib.command_copy + at);
}

uint8_t value_after(const doslib::Library& lib, int at) {
    return uint8_t(lib.command_copy[at + 2] - '0');
}

}  // namespace

void parse_parameters(Context& c) {
    doslib::Library& lib = c.lib;
    PlayerOptions& o = c.player.player_options;
    size_t name_length = copy_command_line(c);
    if (c.player.command_length == 0) return;
    // A cut name would open another file, or one nobody typed.
    if (name_length > kFileNameChars) {
        new_line(c);
        print_line(c, "Command line too long.");
        lib.status = doslib::kFailure;
        return;
    }
    // The first word is the file name: a '-' or '/' inside it (MY-SHOW.AVI, CLIPS/A.AVI)
    // starts no option. Only a first word that is itself an option is searched.
    char lead = char(lib.command_copy[0]);
    int from = lead == '-' || lead == '/' ? 0 : int(name_length);
    auto find = [&lib, from](char letter) { return doslib::find_option(lib, letter, from); };

    for (char letter : kNotOptions) {
        int at = find(letter);
        if (at > 0 && lib.command_copy[at - 1] == 0) {
            new_line(c);
            print_line(c, "Unrecognized parameter: " + option_word(lib, at));
            lib.status = doslib::kFailure;
            return;
        }
    }

    if (find('?') >= 0) {
        show_help(c);
        lib.status = doslib::kFailure;
        return;
    }
    if (find('I') >= 0) o.silver = true;
    if (int at = find('M'); at >= 0) {
        uint8_t v = value_after(lib, at);
        if (v != 1 && v != 2) return range_error(c, at);
        o.screen_mode = ScreenMode(v);
    }
    if (find('D') >= 0) o.play_from_disk = true;
    if (find('G') >= 0) o.stay_graphics = true;
    if (int at = find('F'); at >= 0) {
        uint8_t v = value_after(lib, at);
        if (v < 1 || v > 3) return range_error(c, at);
        o.fade = Fade(v);
    }
    if (find('H') >= 0) {
        show_listing(c, Listing::kHeader);
        return;
    }
    if (find('C') >= 0) {
        show_listing(c, Listing::kComments);
        return;
    }
    if (int at = find('L'); at >= 0) {
        uint16_t v = doslib::parse_number(lib, copy_at(lib, at + 2), 5);
        if (v == 0) return range_error(c, at);
        if (v == 65535) v = 65534;
        o.loop_count = v;
        o.loop_forever = false;
    }
    if (!o.speed_given) {
        if (int at = find('S'); at >= 0) {
            o.speed_given = true;
            int i = at + 2;
            if (lib.command_copy[i] == '0') ++i;
            uint16_t v;
            uint16_t most = 99;
            if (lib.command_copy[i] == '.') {
                o.speed_tenths = true;
                v = doslib::parse_number(lib, copy_at(lib, i + 1), 1);
                most = 9;
            } else {
                v = doslib::parse_number(lib, copy_at(lib, i), 4);
            }
            if (v < 1 || v > most) return range_error(c, at);
            o.speed = v;
            compute_period(c);
        }
    }
}

}  // namespace flicka
