/*
 * Turns the facts of one file into the text of the header listing. The lines start as templates, a
 * label padded with blanks to a fixed width, and values are written over them at fixed columns, so
 * the columns line up from file to file. The size and date field is made separately and has to
 * come first, because it stores the file size in Kb that the data rate estimate divides later.
 */
#include <cstring>
#include <string>
#include "avi/info/info.h"

namespace flicka {

namespace {

struct Line {
    const char* label;
    int width;
};
constexpr Line kLines[9] = {{"Frames:", 29},        {"Speed:", 29},          {"Duration: 00:00:00.00", 29},
                            {"Max Data Rate:", 29}, {"Video Track:", 37}, {"Audio Track:", 39},
                            {"CD-ROM Padding:", 29}, {"Text Comments:", 29}, {"ID Palette:", 15}};

int digits_of(uint32_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// One template line; every write stays inside its width.
class LineText {
public:
    explicit LineText(const Line& line) : text_(size_t(line.width), ' ') {
        // This copy is not clipped as put is: a label in kLines must not be longer than its width.
        std::memcpy(text_.data(), line.label, std::strlen(line.label));
        column_ = int(std::strlen(line.label)) + 1;
    }
    LineText& at(int column) {
        column_ = column;
        return *this;
    }
    LineText& put(const char* s, size_t n) {
        // The column moves on for clipped characters too, so a later put does not slide back into
        // the line.
        for (size_t i = 0; i < n; ++i, ++column_)
            if (column_ >= 0 && column_ < int(text_.size())) text_[size_t(column_)] = s[i];
        return *this;
    }
    LineText& put(const char* s) { return put(s, std::strlen(s)); }
    LineText& number(uint32_t v, int min_digits = 1) {
        std::string s = std::to_string(v);
        if (int(s.size()) < min_digits) s.insert(0, size_t(min_digits) - s.size(), '0');
        return put(s.data(), s.size());
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    int column_;
};

// The remainder is padded to three digits: 8000 gives "8.000 kHz", 22050 gives "22.050 kHz".
std::string rate_text(uint32_t hz) {
    std::string fraction = std::to_string(hz % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(hz / 1000) + "." + fraction + " kHz";
}

}  // namespace

// Fills the digits from the last to the first and adds no NUL; the caller needs room for up to
// five characters.
int put_number(char* text, uint16_t value) {
    int n = digits_of(value);
    for (int i = n - 1; i >= 0; --i, value /= 10) text[i] = char('0' + value % 10);
    return n;
}

std::string size_date_field(uint64_t size, uint16_t date, bool have_date, HeaderFacts& f) {
    std::string field(24, ' ');
    std::string text;
    f.file_size_kb = 0;
    // Below this limit the Kb figure fits 16 bits: at most 65470463 / 1000 = 65470. From there on
    // file_size_kb stays 0, which also turns off the rate estimate in header_lines.
    if (size < 999u * 65536) {
        f.file_size_kb = uint16_t(size / 1000);
        char digits[5];
        text = std::string(digits, size_t(put_number(digits, f.file_size_kb))) + " Kb";
    } else {
        // Files of 4 GB and more too: the number widens rather than wrap.
        text = std::to_string((size >> 10) / 1000) + " Mb";
    }
    if (have_date) {
        auto two = [](unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); };
        // The DOS year counts from 1980 and is not cut to two digits: 5 March 2024 prints as
        // 03-05-124.
        text += "  " + two((date >> 5) & 0x0F) + "-" + two(date & 0x1F) + "-" + std::to_string(80 + (date >> 9));
    }
    field.replace(2, std::min(text.size(), field.size() - 2), text, 0, field.size() - 2);
    return field;
}

std::string header_lines(const HeaderFacts& f, bool empty) {
    LineText lines[9] = {LineText(kLines[0]), LineText(kLines[1]), LineText(kLines[2]),
                         LineText(kLines[3]), LineText(kLines[4]), LineText(kLines[5]),
                         LineText(kLines[6]), LineText(kLines[7]), LineText(kLines[8])};
    if (!empty) {
        uint16_t speed = f.double_period ? 1 : f.speed;
        // The speed is a divisor below, so it must not be 0.
        if (speed == 0) speed = 1;
        lines[0].at(8).number(f.frame_count).put("  ").number(f.width).put("x").number(f.height);
        lines[1].at(7).put(f.speed_tenths ? "0." : "").number(speed).put(" fps");

        // Seconds and hours may exceed 16 bits: the hours field widens.
        uint32_t frames = uint32_t(f.frame_count) * (f.speed_tenths ? 10 : 1);
        uint32_t seconds = frames / speed, hundredths = frames % speed * 100 / speed;
        lines[2].at(10).number(seconds / 3600, 2).put(":").number(seconds / 60 % 60, 2).put(":")
            .number(seconds % 60, 2).put(".").number(hundredths, 2);

        uint32_t rate = f.max_rate_kb;
        // Without a rate in the header, estimates one from whole Kb per frame: 5000 Kb in 300
        // frames at 15 fps give 16 * 15 = 240. Less than 1 Kb per frame rounds to 0 and shows as
        // n/a.
        if (rate == 0 && f.file_size_kb != 0 && f.frame_count != 0) {
            rate = uint32_t(f.file_size_kb / f.frame_count) * speed;
            if (f.speed_tenths) rate /= 10;
            rate = std::min<uint32_t>(rate, 65535);
        }
        if (rate == 0) lines[3].at(15).put("n/a");
        else lines[3].at(15).number(rate).put(" Kb/sec");

        char handler[4];
        for (int i = 0; i < 4; ++i) handler[i] = f.handler_code[i] < 0x20 ? ' ' : char(f.handler_code[i]);
        // A code ending in a blank, such as "RLE ", moves the fields after it one column left, so
        // the gap looks the same.
        int shift = handler[3] == ' ' ? 1 : 0;
        lines[4].at(13).put(handler, 4).at(19 - shift).number(f.bit_depth).put("-bit");
        if (f.quality != 0) lines[4].at(25 - shift).number(f.quality).put("% qual");

        if (!f.audio_present) {
            lines[5].at(13).put("no");
        } else {
            bool mono = f.audio_channels == 1;
            int rate_column = mono ? 19 : 21;
            lines[5].at(13).put(mono ? "mono" : "stereo").at(rate_column).put(rate_text(f.audio_rate).c_str())
                .at(rate_column + 12).number(f.audio_bits).put("-bit");
        }
        lines[6].at(16).put(f.cd_padding ? "yes" : "no");
        lines[7].at(15).put(f.comments_present ? "yes" : "no");
        lines[8].at(12).put(f.id_palette_text.data(), 3);
    }
    std::string out;
    for (const LineText& line : lines) out += line.text() + "\r\n";
    return out;
}

}  // namespace flicka
