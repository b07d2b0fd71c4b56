// The BIOS keyboard codes: INT 16h hands a key over as a word with the key's scan code in
// the high byte and its character in the low byte (0 for a key without one, the arrows).
// DOS's character reads give the low byte alone.
#pragma once
#include <cstdint>

namespace pc {

// Key words, as the BIOS buffer holds them.
constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeySpace = 0x3920;
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyCtrlC = 0x2E03;
constexpr uint16_t kKeyUp = 0x4800;
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;

// Characters the programs act on.
constexpr uint8_t kCharCtrlC = 0x03;
constexpr uint8_t kCharBackspace = 0x08;
constexpr uint8_t kCharTab = 0x09;
constexpr uint8_t kCharEnter = 0x0D;
constexpr uint8_t kCharEsc = 0x1B;
constexpr uint8_t kCharDelete = 0x7F;  // what a terminal sends for Backspace

}  // namespace pc
