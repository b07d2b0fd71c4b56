/*
 * Reads the facts of a file out of the first bytes of its header, without walking the chunk
 * structure: it searches for four-character codes within limited distances and takes fields at
 * fixed offsets from them. scan_header fills the main facts and must run before check_id_palette,
 * which relies on the bit depth it found. find_comment_text repeats the same search for the
 * comment listing and yields a position and length instead. Reads go through bounds checks, so a
 * cut-off header gives zeros or a missing part.
 */
#include <algorithm>
#include <cstring>
#include "avi/info/info.h"
#include "avi/player/bytes.h"
#include "avi/player/player.h"

namespace flicka {

namespace {

constexpr size_t kNone = size_t(-1);

// First occurrence of the 4-character `id` wholly inside [from, from + length) and
// inside the buffer.
size_t find_id(const uint8_t* p, size_t size, size_t from, size_t length, const char* id) {
    uint32_t at = find_code(p, uint32_t(size), uint32_t(std::min<size_t>(from, size)), uint32_t(length), id);
    return at + 4 <= size ? at : kNone;
}

// Compares with size - at, not at + n, so that a large n taken from the file cannot wrap the sum.
bool has(size_t size, size_t at, size_t n) { return at <= size && n <= size - at; }
// Fields at positions that may lie past the end of the buffer read as 0.
uint32_t dword(const uint8_t* p, size_t size, size_t at) { return has(size, at, 4) ? le32(p + at) : 0; }
uint16_t word(const uint8_t* p, size_t size, size_t at) { return has(size, at, 2) ? le16(p + at) : 0; }
bool id_at(const uint8_t* p, size_t size, size_t at, const char* id) { return has(size, at, 4) && is_code(p + at, id); }

// The comment chunk behind the chunk at `strf`: skip one JUNK chunk, then ptxt.
size_t comment_chunk(const uint8_t* p, size_t size, size_t strf) {
    size_t at = strf + 8 + size_t(dword(p, size, strf + 4));
    if (id_at(p, size, at, "JUNK")) at += 8 + size_t(dword(p, size, at + 4));
    return id_at(p, size, at, "ptxt") ? at : kNone;
}

}  // namespace

void info_speed(uint32_t rate, HeaderFacts& facts) {
    // The player's conversion, except that the cap applies from 99 x 65536 on.
    PlayerOptions options;
    // Local objects take the results, so the options of the run stay as they are.
    AviInfo info;
    speed_from_file(options, info, rate);
    facts.speed = options.speed;
    facts.speed_tenths = options.speed_tenths;
    facts.double_period = (rate >> 16) >= 99;
}

// On false, the facts may be partly filled.
bool scan_header(const uint8_t* p, size_t size, HeaderFacts& f) {
    if (!id_at(p, size, 8, "AVI ")) return false;
    info_speed(dword(p, size, 32), f);
    uint32_t max_rate = dword(p, size, 36);
    // Caps the high word at 999, so the division by 1024 gives at most 63999 and fits 16 bits.
    if ((max_rate >> 16) > 999) max_rate = (999u << 16) | (max_rate & 0xFFFF);
    f.max_rate_kb = uint16_t(max_rate / 1024);

    size_t vids = find_id(p, size, 0, 8000, "vids");
    if (vids == kNone) return false;
    // If the code lies past the end, nothing is copied and the blanks set by HeaderFacts stay.
    std::memcpy(f.handler_code.data(), p + vids + 4, has(size, vids + 4, 4) ? 4 : 0);
    uint32_t length = dword(p, size, vids + 32);
    f.frame_count = uint16_t(length) != 0 ? uint16_t(length) : (length >> 16) ? 65535 : 0;
    uint16_t quality = word(p, size, vids + 40);

    size_t strf = find_id(p, size, vids, 8000, "strf");
    if (strf == kNone) return false;
    f.width = word(p, size, strf + 12);
    f.height = word(p, size, strf + 16);
    // A height of -240 arrives here as 65296 and is turned back into 240.
    if (f.height >= 32000) f.height = uint16_t(-f.height);  // top-down: the picture's height
    f.bit_depth = word(p, size, strf + 22);
    f.compression = word(p, size, strf + 24);
    // A handler code that starts with a blank or control byte names no codec, so the compression
    // field supplies the name.
    if (f.handler_code[0] <= 0x20 && f.compression <= kCompressionRle8)
        std::memcpy(f.handler_code.data(), f.compression == kCompressionDib ? "DIB " : "RLE ", 4);
    // The header counts quality in hundredths of a percent: 7500 gives 75, and 65535 is capped to
    // 100. A result of 0 is left out of the listing.
    f.quality = std::memcmp(f.handler_code.data(), "DIB ", 4) == 0 ? 100 : std::min<uint16_t>(quality, 10000) / 100;

    size_t auds = find_id(p, size, strf, 32768, "auds");
    // In a stream header, "strh" and a 4-byte size stand right before "auds". Testing two of those
    // letters rejects the same four characters met by chance in other data.
    if (auds != kNone && auds >= 6 && p[auds - 6] == 'r' && p[auds - 5] == 'h') {
        size_t format = find_id(p, size, auds, 4096, "strf");
        if (format != kNone) {
            f.audio_present = true;
            f.audio_channels = uint8_t(word(p, size, format + 10));
            f.audio_rate = dword(p, size, format + 12);
            f.audio_bits = word(p, size, format + 22);
        }
    }

    size_t ptxt = comment_chunk(p, size, strf);
    f.comments_present = ptxt != kNone && word(p, size, ptxt + 4) != 0;
    return true;
}

void check_id_palette(const uint8_t* p, size_t size, HeaderFacts& f) {
    static const uint8_t kTableA[40] = {
        0xF0, 0xFB, 0xFF, 0, 0xA4, 0xA0, 0xA0, 0, 0x80, 0x80, 0x80, 0, 0x00, 0x00, 0xFF, 0,
        0x00, 0xFF, 0x00, 0, 0x00, 0xFF, 0xFF, 0, 0xFF, 0x00, 0x00, 0, 0xFF, 0x00, 0xFF, 0,
        0xFF, 0xFF, 0x00, 0, 0xFF, 0xFF, 0xFF, 0};
    static const uint8_t kTableB[40] = {
        0xF0, 0xF8, 0xF8, 0, 0xA0, 0xA0, 0xA0, 0, 0x80, 0x80, 0x80, 0, 0x00, 0x00, 0xF8, 0,
        0x00, 0xF8, 0x00, 0, 0x00, 0xF8, 0xF8, 0, 0xF8, 0x00, 0x00, 0, 0xF8, 0x00, 0xF8, 0,
        0xF8, 0xF8, 0x00, 0, 0xF8, 0xF8, 0xF8, 0};
    auto set = [&f](const char* text) { std::memcpy(f.id_palette_text.data(), text, 3); };
    size_t strf = find_id(p, size, 0, 8000, "strf");
    if (f.bit_depth != 8 || strf == kNone) return set("n/a");
    uint32_t bi_size = dword(p, size, strf + 8);
    size_t palette = strf + 8 + bi_size;
    // What follows the bitmap header must be exactly 256 entries of 4 bytes, wholly inside the
    // buffer.
    if (dword(p, size, strf + 4) - bi_size != 1024 || !has(size, palette, 1024)) return set("no ");
    const uint8_t* first = p + palette;
    // Entries 246 to 255, the last ten; together with the first ten they decide the answer.
    const uint8_t* last = first + 246 * 4;
    bool zeros = std::all_of(first, first + 40, [](uint8_t b) { return b == 0; }) &&
                 std::all_of(last, last + 40, [](uint8_t b) { return b == 0; });
    bool table = std::memcmp(last, kTableA, 40) == 0 || std::memcmp(last, kTableB, 40) == 0;
    set(zeros || table ? "yes" : "no ");
}

bool find_comment_text(const uint8_t* p, size_t size, uint16_t& position, uint16_t& length) {
    // Position 0 stands for no comment text. The result is still true then, because false is kept
    // for a file whose header parts are not found.
    position = 0;
    if (!id_at(p, size, 8, "AVI ")) return false;
    size_t vids = find_id(p, size, 0, 8000, "vids");
    if (vids == kNone) return false;
    size_t strf = find_id(p, size, vids, 8000, "strf");
    if (strf == kNone) return false;
    size_t ptxt = comment_chunk(p, size, strf);
    if (ptxt != kNone && ptxt + 8 <= 0xFFFF) {
        position = uint16_t(ptxt + 8);
        length = word(p, size, ptxt + 4);
    }
    return true;
}

}  // namespace flicka
