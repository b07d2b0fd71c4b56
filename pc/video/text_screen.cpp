#include "pc/video/text_screen.h"
#include "pc/machine.h"

namespace pc {

TextScreen::TextScreen(Machine& m) : m_(m) {}
void TextScreen::int10(Regs&) {}
void TextScreen::reset() { row_ = col_ = 0; }
void TextScreen::console_out(uint8_t) {}

}  // namespace pc
