// The header listing's facts and lines, on files made by the fixture writer.
#include <gtest/gtest.h>
#include <cstring>
#include "avi/info/info.h"
#include "tests/support/avi_writer.h"

namespace {

using avi_writer::AviSpec;
using avi_writer::Bytes;

// Splits at each CR LF pair and drops whatever follows the last one, so a line counts only when it
// is properly ended. A text without any CR LF gives an empty vector, which is why the callers
// check the line count or index only lines that must exist.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0, end;
    while ((end = text.find("\r\n", at)) != std::string::npos) {
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// Takes off trailing blanks only, never tabs or line ends. The listing pads its values to fixed
// columns, and most tests here care about the text and not the padding.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Runs the two steps in the order they need: the header scan fills the facts, then the palette
// check works on those same facts. The second step is left out when a refusal is expected, and the
// facts come back as the failed scan left them.
flicka::HeaderFacts scan(const Bytes& file, bool expect = true) {
    flicka::HeaderFacts f;
    EXPECT_EQ(flicka::scan_header(file.data(), file.size(), f), expect);
    if (expect) flicka::check_id_palette(file.data(), file.size(), f);
    return f;
}

// The frame count goes only into the header: the file holds a single picture chunk whatever the
// length says, so a case can claim 65535 frames and stay small. The chunk's rows are rounded up to
// 4 bytes, as DIB rows are; a width of 10 would take 12 bytes a row.
AviSpec frames_spec(uint32_t length, uint32_t micro_sec_per_frame, int w = 320, int h = 240) {
    AviSpec s;
    s.video.width = w;
    s.video.height = h;
    s.length = length;
    s.micro_sec_per_frame = micro_sec_per_frame;
    s.chunks.push_back({"00db", Bytes(size_t(((w + 3) & ~3) * h), 1)});
    return s;
}

struct LinesCase {
    const char* name;
    uint32_t length, micro_sec;
    uint32_t file_size_kb;  // as the size field would leave it
    // May be shorter than the listing: only as many lines as are given here are compared, from the
    // top.
    std::vector<std::string> expected;  // Frames, Speed, Duration, Max Data Rate (trailing blanks removed)
};

class HeaderLines : public testing::TestWithParam<LinesCase> {};

TEST_P(HeaderLines, ShowFramesSpeedDurationAndRate) {
    const LinesCase& c = GetParam();
    flicka::HeaderFacts f = scan(avi_writer::build(frames_spec(c.length, c.micro_sec)).bytes);
    // Replaces the size so that the data rate depends on the case and not on the length of the
    // small file built above. With 0 the rate is listed as n/a.
    f.file_size_kb = uint16_t(c.file_size_kb);
    auto lines = lines_of(flicka::header_lines(f, false));
    ASSERT_EQ(lines.size(), 9u);
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(rtrim(lines[i]), c.expected[i]) << c.name;
}

// The durations follow from the rate as listed, not from the exact frame time. 65535 frames of 7
// seconds would last 127:25:45, but at the listed 0.1 fps they make 655350 seconds, 182:02:30. In
// the same way 300 frames at 15 fps give 20.00 seconds, and 3000 Kb over them 150 Kb/sec.
// Hundredths are cut, not rounded: 7 / 15 = 0.466 shows as .46. A length that needs more than 16
// bits is listed as 65535.
INSTANTIATE_TEST_SUITE_P(
    Examples, HeaderLines,
    testing::Values(
        LinesCase{"fifteen_fps", 1200, 66666, 0,
                  {"Frames: 1200  320x240", "Speed: 15 fps", "Duration: 00:01:20.00", "Max Data Rate: n/a"}},
        LinesCase{"half_fps", 7, 2000000, 0, {"Frames: 7  320x240", "Speed: 0.5 fps", "Duration: 00:00:14.00"}},
        LinesCase{"one_fps_eleven_hours", 40000, 1000000, 0, {"Frames: 40000  320x240", "Speed: 1 fps", "Duration: 11:06:40.00"}},
        LinesCase{"derived_rate", 300, 66666, 3000, {"Frames: 300  320x240", "Speed: 15 fps", "Duration: 00:00:20.00", "Max Data Rate: 150 Kb/sec"}},
        LinesCase{"no_frames_no_rate", 0, 66666, 3000, {"Frames: 0  320x240", "Speed: 15 fps", "Duration: 00:00:00.00", "Max Data Rate: n/a"}},
        LinesCase{"hundredths", 7, 66666, 0, {"Frames: 7  320x240", "Speed: 15 fps", "Duration: 00:00:00.46"}},
        // Over 65535 seconds: the hours field widens instead of wrapping.
        LinesCase{"hours_beyond_99", 65535, 5000000, 0, {"Frames: 65535  320x240", "Speed: 0.2 fps", "Duration: 91:01:15.00"}},
        LinesCase{"capped_rate_doubles", 65535, 7000000, 0, {"Frames: 65535  320x240", "Speed: 0.1 fps", "Duration: 182:02:30.00"}},
        LinesCase{"length_high_half_only", 65536, 66666, 0, {"Frames: 65535  320x240"}}),
    [](const testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

// Compares the whole string without trimming, so this is the test that pins the padding of each
// label and the CR LF after the last line.
TEST(HeaderLines, EmptyTemplateHoldsTheLabelsAtTheirWidths) {
    std::string t = flicka::header_lines({}, true);
    EXPECT_EQ(t,
              "Frames:                      \r\nSpeed:                       \r\nDuration: 00:00:00.00        \r\n"
              "Max Data Rate:               \r\nVideo Track:                         \r\n"
              "Audio Track:                           \r\nCD-ROM Padding:              \r\n"
              "Text Comments:               \r\nID Palette:    \r\n");
}

TEST(SizeDate, KilobytesMegabytesAndTheDate) {
    flicka::HeaderFacts f;
    // DOS date layout: years since 1980 from bit 9, the month from bit 5, the day in the low five
    // bits.
    uint16_t may_17_1994 = uint16_t(((1994 - 1980) << 9) | (5 << 5) | 17);
    // Kilobytes are thousands here: 1234567 bytes give 1234, where a division by 1024 would give
    // 1205. The field is padded to 24 columns whatever its content.
    EXPECT_EQ(flicka::size_date_field(1234567, may_17_1994, true, f), "  1234 Kb  05-17-94     ");
    EXPECT_EQ(f.file_size_kb, 1234);
    uint16_t jan_2_2000 = uint16_t((20 << 9) | (1 << 5) | 2);
    // The year is printed as years since 1900, so 2000 becomes 100 and takes a third digit; the
    // padding shrinks by one to keep the field's width.
    EXPECT_EQ(flicka::size_date_field(999u * 65536, jan_2_2000, true, f), "  63 Mb  01-02-100      ");
    // A size shown in megabytes leaves 0 here, the value for which the listing gives no data rate.
    EXPECT_EQ(f.file_size_kb, 0);
    EXPECT_EQ(flicka::size_date_field(999, 0, false, f), "  0 Kb                  ");
}

TEST(VideoAudio, TrackLinesAtTheirColumns) {
    AviSpec s = frames_spec(10, 66666);
    s.audio = true;
    s.video.compression = avi_writer::fourcc("CRAM");
    s.video.handler = "CRAM";
    Bytes file = avi_writer::build(s).bytes;
    // dwQuality of the video stream: 7500 gives 75%.
    size_t vids = std::string(file.begin(), file.end()).find("vids");
    avi_writer::put32(file, vids + 40, 7500);
    flicka::HeaderFacts f = scan(file);
    auto lines = lines_of(flicka::header_lines(f, false));
    EXPECT_EQ(rtrim(lines[4]), "Video Track: CRAM  8-bit 75% qual");
    EXPECT_EQ(rtrim(lines[5]), "Audio Track: mono  11.025 kHz  8-bit");

    // Stereo 16-bit at a rate with no text of its own: its value in kHz in the same form.
    size_t auds = std::string(file.begin(), file.end()).find("auds");
    // The search starts at the audio stream's header because the video stream has a strf chunk of
    // its own earlier in the file.
    size_t strf = std::string(file.begin(), file.end()).find("strf", auds);
    // The format data begins 8 bytes after the chunk name: channels at 10, sample rate at 12, bits
    // per sample at 22. Writing one byte is enough for the small little-endian values.
    file[strf + 10] = 2;
    avi_writer::put32(file, strf + 12, 8000);
    file[strf + 22] = 16;
    f = scan(file);
    lines = lines_of(flicka::header_lines(f, false));
    EXPECT_EQ(rtrim(lines[5]), "Audio Track: stereo  8.000 kHz   16-bit");

    // A DIB handler of blanks: "DIB", 100% quality, the depth one column left.
    AviSpec d = frames_spec(10, 66666);
    // The explicit length keeps the four zero bytes; from the literal alone the string would be
    // empty.
    d.video.handler = std::string("\0\0\0\0", 4);
    f = scan(avi_writer::build(d).bytes);
    lines = lines_of(flicka::header_lines(f, false));
    EXPECT_EQ(rtrim(lines[4]), "Video Track: DIB  8-bit 100% qual");
    EXPECT_EQ(rtrim(lines[5]), "Audio Track: no");
}

struct PaletteCase {
    const char* name;
    uint16_t bit_count;
    int kind;  // 0 grey, 1 table A, 2 table B, 3 zeros at both ends, 4 short palette
    const char* expected;
};

class IdPalette : public testing::TestWithParam<PaletteCase> {};

TEST_P(IdPalette, YesNoOrNotApplicable) {
    const PaletteCase& c = GetParam();
    AviSpec s = frames_spec(2, 66666, 8, 4);
    s.video.bit_count = c.bit_count;
    std::vector<avi_writer::Rgb> p(256);
    // A grey ramp as the base, so that a "yes" can come only from the entries replaced below.
    for (int i = 0; i < 256; ++i) p[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    const avi_writer::Rgb a[10] = {{0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80}, {0xFF, 0, 0}, {0, 0xFF, 0},
                                   {0xFF, 0xFF, 0},    {0, 0, 0xFF},       {0xFF, 0, 0xFF},    {0, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
    // Table A with the low three bits of every component cleared: 0xFB becomes 0xF8 and 0xA4
    // becomes 0xA0.
    const avi_writer::Rgb b[10] = {{0xF8, 0xF8, 0xF0}, {0xA0, 0xA0, 0xA0}, {0x80, 0x80, 0x80}, {0xF8, 0, 0}, {0, 0xF8, 0},
                                   {0xF8, 0xF8, 0},    {0, 0, 0xF8},       {0xF8, 0, 0xF8},    {0, 0xF8, 0xF8}, {0xF8, 0xF8, 0xF8}};
    // The ten colours go to the top of the palette, entries 246 to 255; kind 3 blacks out entries
    // 0 to 9 as well.
    for (int i = 0; i < 10; ++i) {
        if (c.kind == 1) p[size_t(246 + i)] = a[i];
        if (c.kind == 2) p[size_t(246 + i)] = b[i];
        if (c.kind == 3) p[size_t(i)] = p[size_t(246 + i)] = {0, 0, 0};
    }
    if (c.kind == 4) p.resize(16);
    s.video.palette = p;
    flicka::HeaderFacts f = scan(avi_writer::build(s).bytes);
    // The text is read as exactly three characters, so "no " includes its blank and no terminator
    // is relied on.
    EXPECT_EQ(std::string(f.id_palette_text.data(), 3), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Palettes, IdPalette,
                         testing::Values(PaletteCase{"grey", 8, 0, "no "}, PaletteCase{"table_a", 8, 1, "yes"},
                                         PaletteCase{"table_b", 8, 2, "yes"}, PaletteCase{"zero_ends", 8, 3, "yes"},
                                         PaletteCase{"sixteen_entries", 8, 4, "no "},
                                         PaletteCase{"true_colour", 24, 1, "n/a"}),
                         [](const testing::TestParamInfo<PaletteCase>& info) { return std::string(info.param.name); });

TEST(Scan, RefusedFilesAndCommentsBehindTheFormatChunk) {
    AviSpec s = frames_spec(2, 66666, 8, 4);
    Bytes good = avi_writer::build(s).bytes;
    Bytes no_avi = good;
    // Offset 8 holds the RIFF form type, behind the RIFF name and the size.
    std::memcpy(no_avi.data() + 8, "AVIX", 4);
    scan(no_avi, false);
    Bytes no_vids = good;
    size_t vids = std::string(good.begin(), good.end()).find("vids");
    no_vids[vids] = 'x';
    scan(no_vids, false);
    EXPECT_FALSE(scan(good).comments_present);

    s.comment = Bytes{'h', 'i'};
    EXPECT_TRUE(scan(avi_writer::build(s).bytes).comments_present);
    s.comment_junk = 0;
    EXPECT_TRUE(scan(avi_writer::build(s).bytes).comments_present);
    s.comment = Bytes{};
    EXPECT_FALSE(scan(avi_writer::build(s).bytes).comments_present);  // a ptxt of size 0

    // A file cut short reads no further.
    AviSpec t = frames_spec(2, 66666, 8, 4);
    t.video.top_down = true;
    Bytes cut = avi_writer::build(t).bytes;
    size_t strf = std::string(cut.begin(), cut.end()).find("strf");
    // Ends the file inside the width field, which starts at strf + 12; the height at strf + 16 is
    // gone. The scan must still succeed and leave the height at 0.
    cut.resize(strf + 14);
    flicka::HeaderFacts f = scan(cut);
    EXPECT_EQ(f.height, 0);
}

// A top-down DIB stores its height as a negative number, so the facts and the listing must both
// turn it back into a positive one.
TEST(HeaderLines, TopDownFilesListThePicturesHeight) {
    struct Case {
        int width, height;
        bool top_down;
        std::string frames_line;
    };
    const Case cases[] = {
        {8, 4, true, "Frames: 2  8x4"},
        {320, 240, true, "Frames: 2  320x240"},
        {640, 480, true, "Frames: 2  640x480"},
        {320, 240, false, "Frames: 2  320x240"},
    };
    for (const Case& c : cases) {
        AviSpec s = frames_spec(2, 66666, c.width, c.height);
        s.video.top_down = c.top_down;
        flicka::HeaderFacts f = scan(avi_writer::build(s).bytes);
        EXPECT_EQ(f.height, c.height) << c.frames_line;
        EXPECT_EQ(rtrim(lines_of(flicka::header_lines(f, false))[0]), c.frames_line);
    }
}

TEST(CommentPages, LinesBytesAndControlCharacters) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<uint16_t> pages;
    };
    std::string twenty, thirty_six;
    for (int i = 0; i < 20; ++i) twenty += "line " + std::to_string(i) + "\r\n";
    for (int i = 0; i < 36; ++i) thirty_six += "line " + std::to_string(i) + "\r\n";
    std::vector<Case> cases = {
        {"twenty_lines", twenty, {uint16_t(twenty.find("line 18")), uint16_t(twenty.size() - twenty.find("line 18"))}},
        {"thirty_six_lines", thirty_six,
         {uint16_t(thirty_six.find("line 18")), uint16_t(thirty_six.size() - thirty_six.find("line 18"))}},
        {"one_long_line", std::string(2000, 'x'), {1600, 400}},
        {"short", "one line", {8}},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> buf(c.text.begin(), c.text.end());
        std::vector<uint16_t> pages;
        // Each call returns the number of bytes its page took, which is where the next page
        // starts; a return of 0 would keep this loop from ending.
        for (uint16_t at = 0; at < buf.size();) {
            uint16_t n = flicka::compose_page(buf.data(), at, uint16_t(buf.size()));
            pages.push_back(n);
            at = uint16_t(at + n);
        }
        EXPECT_EQ(pages, c.pages) << c.name;
    }
    // The literal is split after \x1a because the c would otherwise be read as another hex digit,
    // and the length of 14 carries the string past its zero byte.
    std::string controls = std::string("a\0b\x1a" "c\td\re\x01$\x7f\xff\n", 14);
    std::vector<uint8_t> buf(controls.begin(), controls.end());
    EXPECT_EQ(flicka::compose_page(buf.data(), 0, uint16_t(buf.size())), 14);
    // The page is composed in place: bytes 0x00, 0x1a and 0x01 become blanks, while tab, CR, LF, $
    // and the bytes from 0x7f up stay.
    EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string("a b c\td\re $\x7f\xff\n", 14));
}

}  // namespace
