// The 80x25 text screen at B800h: a character/attribute model fed by console output
// while standard output is a terminal, mirrored to that terminal with ANSI sequences.
#pragma once
#include <cstdint>
#include <string>
#include "pc/regs.h"

namespace pc {

class VirtualPc;

class TextScreen {
public:
    static constexpr int kColumns = 80, kRows = 25;
    explicit TextScreen(VirtualPc& m);
    // 02h cursor, 03h get cursor, 06h/07h scroll, 09h/0Ah write character, 0Eh
    // teletype, 13h write string (ES:BP).
    void int10(Regs& r);
    void reset(bool clear = true);    // mode 03h set: cleared (unless bit 7 said not), cursor home
    // DOS console output to a terminal: the model only. True when the character
    // filled column 80 and the cursor wrapped to the next row.
    bool console_out(uint8_t c);
    uint8_t* memory() { return cells_; }
    int row() const { return row_; }
    int column() const { return col_; }
    // The characters of one row (for tests and diagnostics), trailing blanks kept.
    std::string row_text(int row) const;
    bool mirrored() const { return mirror_fd_ >= 0; }
private:
    VirtualPc& m_;
    uint8_t cells_[0x10000] = {};
    int row_ = 0, col_ = 0;
    int mirror_fd_ = -1;  // the terminal that shows the model, or -1
    bool wrapped_ = false;  // the last advance() went on to the next row

    void put(int row, int col, uint8_t c, uint8_t attr);
    void teletype(uint8_t c);  // the model side of TTY output
    void advance();            // cursor one on, wrapping at column 80, scrolling at row 25
    void scroll_if_needed();
    void scroll(int lines, bool up, int top, int left, int bottom, int right, uint8_t attr);
    void set_cursor(int row, int col);
    void sync_bda();
    void emit(const std::string& s);
    void emit_cursor();
    void redraw_rows(int top, int bottom);
};

}  // namespace pc
