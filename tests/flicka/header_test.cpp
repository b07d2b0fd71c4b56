// The header check: accepted files and their values, every refusal with its message,
// and the palette copy.
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include "avi/player/draw.h"
#include "avi/player/player.h"
#include "tests/flicka/harness.h"

namespace {

using avi_writer::AviSpec;
using avi_writer::fourcc;

// Puts the start of the file in frame_buffer as the main flow does, then checks it.
void check(flicka_test::Harness& h, const avi_writer::Bytes& file) {
    auto& p = h.player();
    // The refusal messages quote this name, so the expected texts below depend on it.
    std::strcpy(p.file_name.data(), "TEST.AVI");
    // Larger files, such as the 640x480 one, are cut off here; the check needs the headers, which
    // come first. Bytes past a short file stay zero from the harness.
    std::memcpy(p.frame_buffer, file.data(), std::min<size_t>(file.size(), 65535));
    flicka::check_header(h.ctx());
}

// Changes header fields alone: the two frames still hold plain 8-bit rows whatever the compression
// or depth says. That is enough for the header check, but such a file is not meant for decoding.
AviSpec spec_of(int width, int height, uint32_t compression = 0, uint16_t bits = 8) {
    AviSpec s = flicka_test::dib_spec(width, height, 2);
    s.video.compression = compression;
    s.video.bit_count = bits;
    return s;
}

const std::string kFormat = "\r\nFormat not supported: TEST.AVI\r\n";
const std::string kTooLarge =
    "\r\nMaximum frame size 640x480: TEST.AVI\r\nUse QZT to resize or crop this AVI to play with Flicka.\r\n";
const std::string kVideo1Size = "\r\nFrame height and width must be multiples of 4 for msvc playback.\r\n";
const std::string kPalette = "\r\nAVI palette changes not supported.\r\n";
// digits is the depth the message names, which is not always the one in the file: the 4-bit and
// 1-bit cases expect 16, while 20, 24 and 32 are named as they are.
std::string depth(const char* digits) {
    return std::string("\r\nTEST.AVI\r\n\r\n") + digits + "-bit format must be converted to 8-bit DIB or RLE with QZT.\r\n";
}
// The argument is the handler, a blank, two places for the depth, and "-bit".
std::string compression(const char* handler_and_depth) {
    return std::string("TEST.AVI\r\n\r\nCompression type not supported: ") + handler_and_depth + "\r\n\r\n";
}

// file is a function rather than ready bytes, so each case is built inside the loop, once for the
// run with messages and once for the quiet one.
struct RefusalCase {
    const char* what;
    std::function<avi_writer::Bytes()> file;
    std::string output;  // the message, or its start for the compression kind
};

TEST(CheckHeader, EachRefusalKindWithItsMessage) {
    // Takes the spec by value, so a case can change its own copy and pass it on.
    auto built = [](AviSpec s) { return avi_writer::build(s).bytes; };
    // Each case starts from a small acceptable file and spoils one thing, so the message can be
    // put down to that. 641 and 481 are one past the limits, and 160x122 and 162x120 break the
    // multiple of 4 in one direction each.
    const RefusalCase cases[] = {
        {"no AVI form", [&] {
             auto b = built(spec_of(8, 4));
             // In a RIFF file the id and the size take four bytes each, so the form type stands at
             // offset 8.
             std::memcpy(b.data() + 8, "AVIX", 4);
             return b;
         }, kFormat},
        {"no vids", [&] {
             auto b = built(spec_of(8, 4));
             auto at = std::search(b.begin(), b.end(), "vids", "vids" + 4);
             std::memcpy(&*at, "vidz", 4);
             return b;
         }, kFormat},
        {"no frames", [&] { AviSpec s = spec_of(8, 4); s.length = 0; return built(s); }, kFormat},
        {"two planes", [&] { AviSpec s = spec_of(8, 4); s.video.planes = 2; return built(s); }, kFormat},
        {"641 wide", [&] { return built(spec_of(641, 4)); }, kTooLarge},
        {"481 high", [&] { return built(spec_of(8, 481)); }, kTooLarge},
        {"palette changes", [&] { AviSpec s = spec_of(8, 4); s.video.stream_flags = 0x16; return built(s); }, kPalette},
        {"4-bit", [&] { return built(spec_of(8, 4, 0, 4)); }, depth("16")},
        {"1-bit RLE", [&] { return built(spec_of(8, 4, 1, 1)); }, depth("16")},
        {"24-bit", [&] { return built(spec_of(8, 4, 0, 24)); }, depth("24")},
        {"32-bit", [&] { return built(spec_of(8, 4, 0, 32)); }, depth("32")},
        {"20-bit", [&] { return built(spec_of(8, 4, 0, 20)); }, depth("20")},
        {"Video 1 of 160x122", [&] { return built(spec_of(160, 122, fourcc("CRAM"))); }, kVideo1Size},
        {"Video 1 of 162x120", [&] { return built(spec_of(162, 120, fourcc("CRAM"))); }, kVideo1Size},
        {"MSVC", [&] {
             // At 8 bits the two depth places are left blank, hence the three blanks before "-bit"
             // in the expected text.
             AviSpec s = spec_of(8, 4, fourcc("MSVC"));
             s.video.handler = "MSVC";
             return built(s);
         }, compression("MSVC   -bit")},
        {"16-bit Video 1", [&] {
             // CRAM passes at 8 bits and is refused at 16. The message names the stream handler,
             // here in lower case, not the compression field.
             AviSpec s = spec_of(8, 4, fourcc("CRAM"), 16);
             s.video.handler = "msvc";
             return built(s);
         }, compression("msvc 16-bit")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        flicka_test::Harness h;
        check(h, c.file());
        EXPECT_EQ(h.lib().status, 1);
        std::string out = h.output();
        // Compares only as much as the case gives, since the compression message goes on after the
        // part listed here.
        EXPECT_EQ(out.substr(0, c.output.size()), c.output);

        // In a wildcard run the file is passed over without a word.
        flicka_test::Harness quiet;
        // A second harness is needed because the first already has its status set and its message
        // captured. The flag silences the text only; status must still be 1, so that the caller
        // can tell the file was refused.
        quiet.player().several_files = true;
        check(quiet, c.file());
        EXPECT_EQ(quiet.lib().status, 1);
        EXPECT_EQ(quiet.output(), "");
    }
}

// check receives the player state after the header check and looks only at the values its case is
// about.
struct AcceptCase {
    const char* what;
    AviSpec spec;
    std::function<void(const flicka::PlayerState&)> check;
};

TEST(CheckHeader, AcceptedFilesAndTheirValues) {
    AviSpec top_down = spec_of(320, 240);
    // A DIB marks top-down rows with a negative height; avi_info.height still has to come out as
    // plain 240.
    top_down.video.top_down = true;
    AviSpec long_file = spec_of(8, 4);
    // These two lengths straddle the 16-bit frame count. 65537 comes out as 1, its low 16 bits.
    // 65536, whose low 16 bits are 0, comes out as 65535 and is not taken for a file without
    // frames, which is refused.
    long_file.length = 65536;
    AviSpec wrapped = spec_of(8, 4);
    wrapped.length = 65537;
    AviSpec slow = spec_of(8, 4);
    // Seven seconds a frame is long enough to need the double_period flag, so the case checks the
    // flag and the period together.
    slow.micro_sec_per_frame = 7000000;
    // Screen mode 0 holds up to 320x240 here; one more column, or a height of 300 at only 164
    // wide, gives mode 2. The 160x122 DIB shows that the multiple-of-4 rule is for Video 1 alone.
    const AcceptCase cases[] = {
        {"320x240 DIB", spec_of(320, 240), [](const flicka::PlayerState& p) {
             EXPECT_EQ(p.avi_info.width, 320);
             EXPECT_EQ(p.avi_info.height, 240);
             EXPECT_EQ(p.avi_info.frame_count, 2);
             // The countdown starts at the full frame count, the two frames of spec_of.
             EXPECT_EQ(p.frame_cursor.frames_left, 2);
             EXPECT_EQ(p.avi_info.compression, 0);
             EXPECT_EQ(p.player_options.screen_mode, 0);
             // No speed was given, so this one comes from the file's own timing.
             EXPECT_EQ(p.player_options.speed, 15);
             EXPECT_EQ(p.frame_period, 311);
         }},
        {"top-down", top_down, [](const flicka::PlayerState& p) { EXPECT_EQ(p.avi_info.height, 240); }},
        {"640x480", spec_of(640, 480), [](const flicka::PlayerState& p) { EXPECT_EQ(p.player_options.screen_mode, 2); }},
        {"164x300", spec_of(164, 300), [](const flicka::PlayerState& p) { EXPECT_EQ(p.player_options.screen_mode, 2); }},
        {"321 wide", spec_of(321, 200), [](const flicka::PlayerState& p) {
             EXPECT_EQ(p.player_options.screen_mode, 2);
             // Rows are padded to four bytes: 321 + 3 = 324, with the low two bits already clear.
             EXPECT_EQ(p.avi_info.row_stride, 324);
         }},
        {"RLE8", spec_of(100, 100, 1), [](const flicka::PlayerState& p) {
             EXPECT_EQ(p.avi_info.compression, 1);
             // 100 is a multiple of 4 already, so nothing is added.
             EXPECT_EQ(p.avi_info.row_stride, 100);
         }},
        {"Video 1 of 160x120", spec_of(160, 120, fourcc("CRAM")), [](const flicka::PlayerState& p) {
             EXPECT_EQ(p.avi_info.compression, flicka::kCompressionVideo1);
         }},
        {"DIB of 160x122", spec_of(160, 122), [](const flicka::PlayerState& p) { EXPECT_EQ(p.avi_info.height, 122); }},
        {"dwLength 65536", long_file, [](const flicka::PlayerState& p) { EXPECT_EQ(p.avi_info.frame_count, 65535); }},
        {"dwLength 65537", wrapped, [](const flicka::PlayerState& p) { EXPECT_EQ(p.avi_info.frame_count, 1); }},
        {"seven seconds a frame", slow, [](const flicka::PlayerState& p) {
             EXPECT_TRUE(p.avi_info.double_period);
             EXPECT_EQ(p.frame_period, 46700);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new harness for each case, because the check leaves its status, options and cursor
        // behind in the context.
        flicka_test::Harness h;
        check(h, avi_writer::build(c.spec).bytes);
        EXPECT_EQ(h.lib().status, 0);
        EXPECT_EQ(h.output(), "");
        c.check(h.player());
    }
}

TEST(CheckHeader, DamagedRiffIdStillPasses) {
    flicka_test::Harness h;
    auto b = avi_writer::build(spec_of(8, 4)).bytes;
    // The first four bytes are not looked at; the form type at offset 8 is what decides, as the
    // AVIX refusal shows.
    std::memcpy(b.data(), "RIFX", 4);
    check(h, b);
    EXPECT_EQ(h.lib().status, 0);
}

TEST(CheckHeader, GivenSpeedIsKept) {
    flicka_test::Harness h;
    auto& o = h.player().player_options;
    // Has to be set before the check, which otherwise puts the file's own speed in place, 15 in
    // the 320x240 case above.
    o.speed_given = true;
    o.speed = 7;
    check(h, avi_writer::build(spec_of(8, 4)).bytes);
    EXPECT_EQ(o.speed, 7);
}

TEST(CopyPalette, TakesTheWholeTableWhateverTheColoursUsed) {
    // The colour table begins right after the bitmap header, so a header of 44 bytes moves it by
    // four. A fixed offset of 40 would pass the first round and fail the second.
    for (uint32_t bi_size : {40u, 44u}) {
        flicka_test::Harness h;
        AviSpec s = spec_of(8, 4);
        s.video.bi_size = bi_size;
        s.video.palette = {{10, 20, 30}, {40, 50, 60}};
        // Only two colours are declared, yet the copy is expected to be 1024 bytes, 256 entries of
        // four.
        s.video.clr_used = 2;
        auto built = avi_writer::build(s);
        check(h, built.bytes);
        // Takes no file: it works from what check() has put in the context, so the check must come
        // first.
        flicka::copy_palette(h.ctx());
        // What follows the two entries in the file comes along, then what the buffer
        // held past the file's end.
        size_t at = built.layout.strf + 8 + bi_size;
        // Starts past the chunk's id and size, 8 bytes, and the bitmap header.
        avi_writer::Bytes expected(built.bytes.begin() + at, built.bytes.end());
        // Cuts a longer remainder to 1024 bytes or fills a shorter one with zeros, which is what
        // the harness's buffers hold where no file bytes were put.
        expected.resize(1024, 0);
        // The spec lists red, green, blue but the file stores blue first, so {10, 20, 30} puts 30
        // in byte 0 and 10 in byte 2.
        EXPECT_EQ(h.player().palette_buffer[0], 30);  // blue, green, red, reserved
        EXPECT_EQ(h.player().palette_buffer[2], 10);
        EXPECT_EQ(std::memcmp(h.player().palette_buffer, expected.data(), 1024), 0);
    }
}

}  // namespace
