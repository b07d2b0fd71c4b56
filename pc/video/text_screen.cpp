/*
 * Keeps a model of the 80x25 text screen as character and attribute byte pairs and, when the
 * output descriptor is a terminal, paints it there with escape sequences. INT 10h calls and DOS
 * console output change the cells and the cursor first; the INT 10h paths then resend the affected
 * rows from the model. Cursor moves end in sync_bda(), so the BIOS data area agrees with row_ and
 * col_.
 */
#include "pc/video/text_screen.h"
#include <unistd.h>
#include <algorithm>
#include "pc/virtual_pc.h"
#include "pc/memory.h"

namespace pc {

// The memory of the machine must be ready by now, as sync_bda() writes to it. Without a terminal
// mirror_fd_ stays -1 and emit() does nothing.
TextScreen::TextScreen(VirtualPc& m) : m_(m) {
    int fd = m.config().out_fd;
    if (fd >= 0 && isatty(fd)) mirror_fd_ = fd;
    for (int i = 0; i < kColumns * kRows; ++i) {
        cells_[2 * i] = ' ';
        cells_[2 * i + 1] = 0x07;
    }
    sync_bda();
}

// Does no range check: callers clamp the row and column first.
void TextScreen::put(int row, int col, uint8_t c, uint8_t attr) {
    uint8_t* cell = cells_ + 2 * (row * kColumns + col);
    cell[0] = c;
    cell[1] = attr;
}

std::string TextScreen::row_text(int row) const {
    std::string s;
    if (row < 0 || row >= kRows) return s;
    for (int c = 0; c < kColumns; ++c) s += char(cells_[2 * (row * kColumns + c)]);
    return s;
}

void TextScreen::sync_bda() {
    uint8_t* bda = m_.memory().at(0x40, 0x50);
    bda[0] = uint8_t(col_);
    bda[1] = uint8_t(row_);
}

void TextScreen::emit(const std::string& s) {
    if (mirror_fd_ < 0) return;
    size_t done = 0;
    while (done < s.size()) {
        // A write may take only part of the string, so the loop goes on from there. An error drops
        // the rest and leaves the model as it is.
        ssize_t n = ::write(mirror_fd_, s.data() + done, s.size() - done);
        if (n <= 0) return;
        done += size_t(n);
    }
}

void TextScreen::emit_cursor() { emit("\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) + "H"); }

// Sends characters without their attributes. Each row is placed by its own escape sequence, and
// the terminal cursor, moved by the painting, is put back at the end.
void TextScreen::redraw_rows(int top, int bottom) {
    if (mirror_fd_ < 0) return;
    std::string s;
    for (int r = top; r <= bottom; ++r) {
        s += "\x1b[" + std::to_string(r + 1) + ";1H";
        std::string text = row_text(r);
        // A control byte stored in a cell would act on the terminal instead of showing, so a space
        // goes out; the cell keeps its value.
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        s += text;
    }
    emit(s);
    emit_cursor();
}

void TextScreen::set_cursor(int row, int col) {
    row_ = std::clamp(row, 0, kRows - 1);
    col_ = std::clamp(col, 0, kColumns - 1);
    sync_bda();
}

void TextScreen::scroll(int lines, bool up, int top, int left, int bottom, int right, uint8_t attr) {
    bottom = std::min(bottom, kRows - 1);
    right = std::min(right, kColumns - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;  // 0 blanks the whole window
    // Rows are taken in the order that reads each source before it is overwritten: downwards when
    // scrolling up, upwards when scrolling down. Scrolling rows 0 to 24 up by 1 copies row 1 to 0
    // first and blanks row 24 last.
    for (int i = 0; i < height; ++i) {
        int dst = up ? top + i : bottom - i;
        int src = up ? dst + lines : dst - lines;
        for (int c = left; c <= right; ++c) {
            bool inside = up ? src <= bottom : src >= top;
            const uint8_t* from = cells_ + 2 * (src * kColumns + c);
            if (inside) put(dst, c, from[0], from[1]);
            else put(dst, c, ' ', attr);
        }
    }
}

void TextScreen::advance() {
    if (++col_ >= kColumns) {
        col_ = 0;
        ++row_;
        wrapped_ = true;
    }
    scroll_if_needed();
}

void TextScreen::scroll_if_needed() {
    if (row_ >= kRows) {
        // A row_ of 25 gives 25 - 25 + 1 = 1 line, and the cursor stays on the last row.
        scroll(row_ - kRows + 1, true, 0, 0, kRows - 1, kColumns - 1, 0x07);
        row_ = kRows - 1;
    }
    sync_bda();
}

void TextScreen::teletype(uint8_t c) {
    switch (c) {
    case '\r': col_ = 0; break;
    case '\n': ++row_; break;
    // Backspace stops at column 0 and erases nothing.
    case '\b': if (col_ > 0) --col_; break;
    case 0x07: break;  // bell
    default:
        cells_[2 * (row_ * kColumns + col_)] = c;  // TTY output keeps the cell's attribute
        advance();
        // advance() has already scrolled and updated the BIOS data area.
        return;
    }
    scroll_if_needed();
}

// Sends nothing to the terminal. The flag is cleared first so that the result speaks for this
// character alone; a line feed does not set it.
bool TextScreen::console_out(uint8_t c) {
    wrapped_ = false;
    if (c == '\t') {  // DOS expands tabs to the next multiple of eight
        // Writes at least one space: column 5 takes three to reach 8, column 8 takes eight to
        // reach 16. From column 79 the wrap to 0 ends the loop.
        do teletype(' '); while (col_ % 8 != 0);
    } else {
        teletype(c);
    }
    return wrapped_;
}

void TextScreen::reset(bool clear) {
    // Comes first so that redraw_rows() leaves the terminal cursor at home too.
    set_cursor(0, 0);
    if (!clear) {
        redraw_rows(0, kRows - 1);
        return;
    }
    for (int i = 0; i < kColumns * kRows; ++i) put(i / kColumns, i % kColumns, ' ', 0x07);
    emit("\x1b[2J\x1b[H");
}

void TextScreen::int10(Regs& r) {
    switch (r.ah) {
    case 0x02:
        set_cursor(r.dh, r.dl);
        emit_cursor();
        break;
    case 0x03:
        r.dh = uint8_t(row_);
        r.dl = uint8_t(col_);
        r.cx = 0x0607;
        break;
    case 0x06: case 0x07:
        scroll(r.al, r.ah == 0x06, r.ch, r.cl, r.dh, r.dl, r.bh);
        redraw_rows(std::min<int>(r.ch, kRows - 1), std::min<int>(r.dh, kRows - 1));
        break;
    case 0x09: case 0x0A: {
        int pos = row_ * kColumns + col_;
        // The copies run on over row ends and stop at the last cell; the cursor does not move.
        for (int i = 0; i < r.cx && pos + i < kColumns * kRows; ++i) {
            uint8_t* cell = cells_ + 2 * (pos + i);
            cell[0] = r.al;
            if (r.ah == 0x09) cell[1] = r.bl;
        }
        // With the cursor at row 2, column 78, pos is 238; four copies end at cell 241, and 241 /
        // 80 = 3, so rows 2 and 3 are sent.
        redraw_rows(row_, std::min(kRows - 1, (pos + r.cx - 1) / kColumns));
        break;
    }
    case 0x0E: {
        int before = row_;
        teletype(r.al);
        redraw_rows(std::min(before, row_), row_);
        break;
    }
    case 0x13: {
        bool attrs = r.al & 2;
        int saved_row = row_, saved_col = col_;
        set_cursor(r.dh, r.dl);
        const uint8_t* text = m_.far_ptr(r.es, r.bp);
        uint8_t attr = r.bl;
        uint32_t room = 0x10000u - r.bp;  // the string stays within its segment
        // With attributes a pair must fit whole: BP=FFFDh leaves 3 bytes, so the first pair is
        // taken and the second is not.
        for (uint32_t i = 0; i < r.cx && (attrs ? 2 * i + 1 : i) < room; ++i) {
            uint8_t c = text[attrs ? 2 * i : i];
            if (attrs) attr = text[2 * i + 1];
            if (c == '\r' || c == '\n' || c == '\b' || c == 0x07) { teletype(c); continue; }
            put(row_, col_, c, attr);
            advance();
        }
        redraw_rows(0, kRows - 1);
        // Bit 0 of AL keeps the cursor at the end of the string; otherwise it goes back, before
        // emit_cursor() sends it.
        if (!(r.al & 1)) set_cursor(saved_row, saved_col);
        emit_cursor();
        break;
    }
    }
}

}  // namespace pc
