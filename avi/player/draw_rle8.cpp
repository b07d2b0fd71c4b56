/*
 * Decodes run-length frames straight onto the screen: codes come through a reader that stops at
 * the end of the data, and pixels go out through a PictureWriter that clips them. The codes of a
 * dropped row are still read, because the next row's codes start where they end.
 */
#include <algorithm>
#include "avi/player/draw.h"
#include "avi/player/draw_screen.h"

namespace flicka {

namespace {

class ByteReader {
public:
    ByteReader(const uint8_t* bytes, uint32_t end) : bytes_(bytes), end_(end) {}
    bool next(uint8_t& out) {
        if (pos_ >= end_) return false;
        out = bytes_[pos_++];
        return true;
    }
    const uint8_t* here() const { return bytes_ + pos_; }
    uint32_t left() const { return pos_ < end_ ? end_ - pos_ : 0; }
    void skip(uint32_t n) { pos_ += n; }

private:
    const uint8_t* bytes_;
    uint32_t end_;
    uint32_t pos_ = 0;
};

}  // namespace

// Runs, deltas and absolute runs over `height` rows; the frame ends at the
// end-of-bitmap escape, after the last row, or where the frame data end.
void draw_rle8(Screen screen, const FrameData& frame, const PictureSize& picture) {
    PictureWriter writer(screen, picture.width, picture.height);
    ByteReader in(frame.bytes, std::min(frame.size, frame.capacity));
    uint32_t pending_rows = 0, pending_x = 0;
    uint32_t screen_row = 0;
    for (uint32_t r = 0; r < picture.height; ++r) {
        bool drop = writer.dropped(r, false);
        uint32_t x = 0;
        for (;;) {
            if (pending_rows != 0) {
                --pending_rows;
                break;
            }
            x += pending_x;
            pending_x = 0;
            uint8_t n, e;
            if (!in.next(n)) return;
            if (n != 0) {
                uint8_t colour;
                if (!in.next(colour)) return;
                if (!drop) writer.fill(screen_row, x, colour, n);
                x += n;
                continue;
            }
            if (!in.next(e)) return;
            if (e == 0) break;
            if (e == 1) return;
            if (e == 2) {
                uint8_t dx, dy;
                if (!in.next(dx) || !in.next(dy)) return;
                // With x = 10, dx = 5 and dy = 2, pending_x becomes 15: this row and the next end
                // at once, and the row after resumes at column 15. With dy = 0, only dx is added
                // to x.
                pending_rows = dy;
                pending_x = dy != 0 ? dx + x : dx;
                continue;
            }
            uint32_t available = std::min<uint32_t>(e, in.left());
            if (!drop) writer.copy(screen_row, x, in.here(), available);
            if (available < e) return;
            // Absolute runs are padded to an even length: 3 pixels take 4 bytes. Without the pad,
            // the next code would be read one byte early.
            in.skip(e + (e & 1));
            x += e;
        }
        if (!drop) ++screen_row;
    }
}

}  // namespace flicka
