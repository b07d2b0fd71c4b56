/*
 * Turns pictures of palette indices into frame bytes. The RLE8 and Video 1 encoders compare the
 * picture with the previous one, count what is unchanged and write that count as a skip before the
 * next coded data, so the result decodes correctly only on top of the previous frame. Without a
 * previous picture every pixel counts as changed. A previous picture must be at least as large,
 * since it is read at the same rows and columns.
 */
#include "tests/support/avi_encoders.h"
#include <algorithm>
#include <stdexcept>

namespace avi_encoders {

namespace {

// After a 0 byte, the values 0, 1 and 2 mean end of line, end of bitmap and delta, so an absolute
// run needs at least three pixels; shorter literals become runs of length 1. Absolute data is
// padded to an even length: 7 8 9 gives 00 03 07 08 09 00. The count is one byte, and put_span
// keeps n within 255.
void put_literal(std::vector<uint8_t>& out, const uint8_t* p, int n) {
    if (n >= 3) {
        out.push_back(0);
        out.push_back(uint8_t(n));
        out.insert(out.end(), p, p + n);
        if (n & 1) out.push_back(0);
        return;
    }
    for (int i = 0; i < n; ++i) {
        out.push_back(1);
        out.push_back(p[i]);
    }
}

// Codes pixels [from, to) of one row with encoded and absolute runs.
void put_span(std::vector<uint8_t>& out, const uint8_t* row, int from, int to) {
    int x = from;
    while (x < to) {
        int run = 1;
        while (x + run < to && run < 255 && row[x + run] == row[x]) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        // A literal stops before the next equal pair, which the following pass codes as a run: 5 5
        // 5 7 8 9 9 gives 03 05, 01 07, 01 08, 02 09.
        int end = x + 1;
        while (end < to && end - x < 255 && !(end + 1 < to && row[end] == row[end + 1])) ++end;
        put_literal(out, row + x, end - x);
        x = end;
    }
}

// Splits moves too large for one byte: dx 300 with dy 2 gives 00 02 FF 02, then 00 02 2D 00. The
// remaining rows go out with the first horizontal step, and a move of 0, 0 writes nothing.
void put_delta(std::vector<uint8_t>& out, int dx, int dy) {
    for (; dy > 255; dy -= 255) out.insert(out.end(), {0, 2, 0, 255});
    do {
        int sx = std::min(dx, 255);
        if (sx || dy) out.insert(out.end(), {0, 2, uint8_t(sx), uint8_t(dy)});
        dx -= sx;
        dy = 0;
    } while (dx > 0);
}

}  // namespace

std::vector<uint8_t> encode_rle8(const Picture& picture, const Picture* previous, Rle8Options options) {
    std::vector<uint8_t> out;
    const int w = picture.width, h = picture.height;
    auto changed = [&](int r, int x) { return !previous || previous->at(r, x) != picture.at(r, x); };
    int last_changed_row = -1;
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            if (changed(r, x)) last_changed_row = r;
    int skipped_rows = 0;
    for (int r = 0; r <= last_changed_row; ++r) {
        const uint8_t* row = picture.pixels.data() + size_t(r) * w;
        int first = 0;
        while (first < w && !changed(r, first)) ++first;
        if (first == w) {
            ++skipped_rows;
            continue;
        }
        int x = 0;
        // The end of line after the last coded row leaves the decoder at column 0 of the next row,
        // so the delta counts just the rows skipped since then.
        if (skipped_rows) {
            put_delta(out, first, skipped_rows);  // lands on this row at column `first`
            x = first;
            skipped_rows = 0;
        }
        while (x < w) {
            int same = 0;
            while (x + same < w && !changed(r, x + same)) ++same;
            if (x + same == w) break;  // the rest of the row stays
            if (same >= options.min_delta) {
                put_delta(out, same, 0);
                x += same;
                continue;
            }
            // The span still starts at x, so a gap shorter than min_delta is coded again as
            // ordinary pixels. With min_delta 4, three unchanged pixels are repeated and four
            // become a delta.
            int end = x + same;
            // Extend over changed pixels and short unchanged gaps.
            while (end < w) {
                int gap = 0;
                while (end + gap < w && !changed(r, end + gap)) ++gap;
                if (gap >= options.min_delta || end + gap == w) break;
                end += gap;
                while (end < w && changed(r, end)) ++end;
            }
            put_span(out, row, x, end);
            x = end;
        }
        bool last = r == last_changed_row;
        // On the last changed row the end of bitmap code replaces the end of line; unchanged rows
        // after it are not coded at all.
        out.insert(out.end(), {0, uint8_t(last && options.end_of_bitmap ? 1 : 0)});
    }
    if (last_changed_row < 0) out.insert(out.end(), {0, 1});  // nothing changed
    return out;
}

std::vector<uint8_t> encode_video1(const Picture& picture, const Picture* previous, bool trailing_skip) {
    const int w = picture.width, h = picture.height;
    if (w % 4 || h % 4) throw std::invalid_argument("Video 1 sizes are multiples of 4");
    std::vector<uint8_t> out;
    int skips = 0;
    // A skip code holds at most 3FFh blocks, which keeps its high byte within 84h to 87h. For
    // example, 300 blocks (12Ch) give 2C 85. It must run before a coded block is written, or that
    // block would land too early in the frame.
    auto flush_skips = [&] {
        while (skips > 0) {
            int n = std::min(skips, 0x3FF);
            out.push_back(uint8_t(n & 0xFF));
            out.push_back(uint8_t(0x84 + (n >> 8)));
            skips -= n;
        }
    };
    for (int by = 0; by < h; by += 4) {
        for (int bx = 0; bx < w; bx += 4) {
            uint8_t p[4][4];
            bool same = previous != nullptr;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    p[i][j] = picture.at(by + i, bx + j);
                    if (previous && previous->at(by + i, bx + j) != p[i][j]) same = false;
                }
            if (same) {
                ++skips;
                continue;
            }
            flush_skips();
            std::vector<uint8_t> colours;
            for (auto& row : p)
                for (uint8_t c : row)
                    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
            if (colours.size() == 1) {
                out.push_back(colours[0]);
                out.push_back(0x80);
                continue;
            }
            // Rows 0 and 1 fill the first flag byte, rows 2 and 3 the second; the odd row of each
            // pair uses the high four bits. Pixel (3, 0) is therefore 10h in the second byte.
            auto flags_for = [&](auto is_set) {
                uint8_t a = 0, b = 0;
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        if (is_set(i, j)) {
                            int bit = j + ((i & 1) ? 4 : 0);
                            (i < 2 ? a : b) |= uint8_t(1 << bit);
                        }
                out.push_back(a);
                out.push_back(b);
            };
            if (colours.size() == 2) {
                // The top-right pixel must take c1 so that the second flag byte stays below 80h.
                uint8_t c1 = p[3][3];
                uint8_t c0 = colours[0] == c1 ? colours[1] : colours[0];
                flags_for([&](int i, int j) { return p[i][j] == c0; });
                out.push_back(c0);
                out.push_back(c1);
                continue;
            }
            // 8 colours: a pair for each 2x2 quarter; the top row's outer pixels take
            // c4 and c6 so that the second flag byte is 90h or more.
            uint8_t c[8];
            for (int q = 0; q < 4; ++q) {
                int i0 = q < 2 ? 0 : 2, j0 = (q & 1) ? 2 : 0;
                uint8_t set = q == 2 ? p[3][0] : q == 3 ? p[3][3] : p[i0][j0];
                // Starting equal to set makes a one-colour quarter store its colour twice. A third
                // colour in the quarter throws.
                uint8_t clear = set;
                for (int i = i0; i < i0 + 2; ++i)
                    for (int j = j0; j < j0 + 2; ++j)
                        if (p[i][j] != set) {
                            if (clear != set && p[i][j] != clear)
                                throw std::invalid_argument("block not codable in Video 1");
                            clear = p[i][j];
                        }
                c[2 * q] = set;
                c[2 * q + 1] = clear;
            }
            flags_for([&](int i, int j) {
                int q = (i < 2 ? 0 : 2) + (j < 2 ? 0 : 1);
                return p[i][j] == c[2 * q];
            });
            out.insert(out.end(), c, c + 8);
        }
    }
    if (trailing_skip) flush_skips();
    return out;
}

std::vector<uint8_t> encode_dib(const Picture& picture) {
    // Rounds up to a multiple of 4: width 5 gives rows of 8 bytes, the last three zero.
    int stride = (picture.width + 3) & ~3;
    std::vector<uint8_t> out(size_t(stride) * picture.height, 0);
    for (int r = 0; r < picture.height; ++r)
        std::copy_n(picture.pixels.begin() + size_t(r) * picture.width, picture.width,
                    out.begin() + size_t(r) * stride);
    return out;
}

}  // namespace avi_encoders
