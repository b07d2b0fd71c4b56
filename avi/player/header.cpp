// The header check: whether Flicka can play the file in frame_buffer, the values it
// keeps in avi_info, the refusal messages, and the palette copy.
#include <string>
#include "avi/context.h"
#include "avi/player/bytes.h"
#include "avi/player/player.h"

namespace flicka {

namespace {

// Matches the number of bytes prepare_file reads; find_code's result is compared with it to detect
// a code that was not found.
constexpr uint32_t kHeaderBytes = 65535;
constexpr uint32_t kSearchBytes = 2000;

enum class Refusal { kNone, kFormat, kTooLarge, kPalette, kDepth, kCompression, kVideo1Size };

std::string file_name_text(const PlayerState& player) {
    return std::string(player.file_name.data());
}

void print_refusal(Context& c, Refusal kind) {
    const PlayerState& p = c.player;
    const AviInfo& info = p.avi_info;
    std::string name = file_name_text(p);
    std::string digits(info.depth_digits.data(), 2);
    switch (kind) {
    case Refusal::kNone:
        return;
    case Refusal::kFormat:
        new_line(c);
        print_line(c, "Format not supported: " + name);
        return;
    case Refusal::kTooLarge:
        new_line(c);
        print_line(c, "Maximum frame size 640x480: " + name);
        print_line(c, "Use QZT to resize or crop this AVI to play with Flicka.");
        return;
    case Refusal::kPalette:
        new_line(c);
        print_line(c, "AVI palette changes not supported.");
        return;
    case Refusal::kVideo1Size:
        new_line(c);
        print_line(c, "Frame height and width must be multiples of 4 for msvc playback.");
        return;
    case Refusal::kDepth:
        new_line(c);
        print_line(c, name);
        new_line(c);
        print_line(c, digits + "-bit format must be converted to 8-bit DIB or RLE with QZT.");
        return;
    case Refusal::kCompression:
        clear_text_screen(c);
        print_line(c, name);
        new_line(c);
        print_line(c, "Compression type not supported: " + std::string(info.handler_code.data(), 4) + " " +
                            digits + "-bit");
        new_line(c);
        print_line(c, "Flicka v1.5 plays only AVI files in the public formats: 8-bit DIB, RLE and msvc.");
        print_line(c, "Drivers for other formats are given away for Windows by their makers.");
        new_line(c);
        print_line(c, "Save the AVI as full frames (DIB) with your Windows video editing software,");
        print_line(c, "then turn it into an RLE-compressed AVI with Reel Works (QZT): the RLE AVI");
        print_line(c, "plays both in DOS with Flicka and in Windows.");
        new_line(c);
        return;
    }
}

// Two decimal digits of a refused depth; "16" for every depth up to 16.
void set_depth_digits(AviInfo& info, uint16_t bits) {
    info.depth_refused = true;
    if (bits <= 16) bits = 16;
    // Two characters hold 24 as '2' and '4'; a depth of 100 would give '0' + 10, which is no
    // digit.
    if (bits > 99) {
        info.depth_digits = {'?', '?'};
        return;
    }
    info.depth_digits = {char('0' + bits / 10), char('0' + bits % 10)};
}

// Returns the first refusal met, storing values as it goes, so a refused file leaves avi_info
// partly updated; row_stride is set only on acceptance. It also changes state outside avi_info:
// the speed, the frames left and the screen mode.
Refusal judge_header(Context& c) {
    PlayerState& p = c.player;
    AviInfo& info = p.avi_info;
    const uint8_t* b = p.frame_buffer;
    // Reset for each file, since a refused depth from an earlier match would otherwise refuse this
    // one too.
    info.depth_refused = false;
    info.depth_digits = {' ', ' '};

    if (!is_code(b + 8, "AVI ")) return Refusal::kFormat;
    // A speed given on the command line wins over the file's. Offset 32 is the microseconds per
    // frame when the main header comes first in the file.
    if (!p.player_options.speed_given) {
        speed_from_file(p.player_options, info, le32(b + 32));
        compute_period(c);
    }

    uint32_t vids = find_code(b, kHeaderBytes, 0, kSearchBytes, "vids");
    if (vids == kHeaderBytes) return Refusal::kFormat;
    for (int i = 0; i < 4; ++i) info.handler_code[i] = char(b[vids + 4 + i]);
    if ((b[vids + 8] & 0x16) == 0x16) return Refusal::kPalette;

    uint32_t length = le32(b + vids + 32);
    info.frame_count = uint16_t(length);
    if (info.frame_count == 0) {
        // The count keeps 16 bits: a length of 65536 has a zero low word and becomes 65535, while
        // a true zero is refused.
        if ((length >> 16) == 0) return Refusal::kFormat;
        info.frame_count = 65535;
    }
    p.frame_cursor.frames_left = info.frame_count;

    uint32_t strf = find_code(b, kHeaderBytes, 0, kSearchBytes, "strf");
    if (strf == kHeaderBytes) return Refusal::kFormat;
    info.strf_position = uint16_t(strf);

    // The bitmap header starts 8 bytes after the strf tag, past the chunk's size, which puts width
    // at 12, height at 16, planes at 20, depth at 22 and compression at 24.
    info.width = le16(b + strf + 12);
    if (info.width > 640) return Refusal::kTooLarge;
    info.height = le16(b + strf + 16);
    // A top-down file stores a negative height: -240 reads as 65296 in 16 bits, and negating it
    // gives 240 back.
    info.top_down = info.height >= 32000;
    if (info.top_down) info.height = uint16_t(-info.height);
    if (info.height > 480) return Refusal::kTooLarge;
    // Since parse_parameters has already run, this overrides a mode chosen with -M.
    if (info.width > 320 || info.height > 240) p.player_options.screen_mode = kScreen640x480;

    if (le16(b + strf + 20) != 1) return Refusal::kFormat;
    uint16_t bits = le16(b + strf + 22);
    // Depths between 16 and 24 and above 24 cannot be drawn either: refused the same way.
    if (bits != 8) set_depth_digits(info, bits);

    uint32_t compression = le32(b + strf + 24);
    info.compression = uint16_t(compression);
    // The depth is judged only once the compression is known, because the refusal differs: DIB and
    // RLE get the advice to convert, CRAM the compression message.
    if (info.compression == kCompressionDib || info.compression == kCompressionRle8) {
        if (info.depth_refused) return Refusal::kDepth;
    } else if (is_code(b + strf + 24, "CRAM")) {
        if (info.depth_refused) return Refusal::kCompression;
        // draw_video1 works in whole 4x4 blocks.
        if (info.width % 4 != 0 || info.height % 4 != 0) return Refusal::kVideo1Size;
    } else {
        return Refusal::kCompression;
    }
    // Rounds up to a multiple of 4, as DIB rows are padded: 318 becomes 320, and 320 stays.
    info.row_stride = uint16_t((info.width + 3) & ~3u);
    return Refusal::kNone;
}

}  // namespace

// The caller learns of a refusal through lib.status. With several files the message is withheld
// and next_match goes on to the next one.
void check_header(Context& c) {
    Refusal kind = judge_header(c);
    if (kind == Refusal::kNone) return;
    c.lib.status = doslib::kFailure;
    if (!c.player.several_files) print_refusal(c, kind);
}

// Must run before a frame is read over the header in frame_buffer. The colour table follows the
// bitmap header, whose first field is its own size: with strf at 172 and a size of 40, it starts
// at 220.
void copy_palette(Context& c) {
    PlayerState& p = c.player;
    uint32_t from = p.avi_info.strf_position + 8u + le16(p.frame_buffer + p.avi_info.strf_position + 8);
    // The header buffer is 65,535 bytes of the 360,448 of frame_buffer: always room.
    std::memcpy(p.palette_buffer, p.frame_buffer + from, 1024);
}

}  // namespace flicka
