// The adapter's state, shared by the files of pc/video/: video memory, the two VESA
// windows, the bank registers of each chipset, the DAC and the current mode.
#pragma once
#include <array>
#include <cstdint>
#include <utility>
#include <vector>
#include "pc/regs.h"
#include "pc/zeroed_bytes.h"

namespace pc {

class VirtualPc;

// Whose bank protocol moves the window: decided by the mode-set call.
enum class Chipset { none, vesa, tseng, video7, paradise, trident, chips, ati, oak };

struct ModeSpec {
    uint16_t number;   // BIOS mode (AH=00h / 6F05h) or VESA mode (4F02h)
    uint8_t bios;      // what INT 10h 0Fh reports
    uint16_t width, height;
    uint8_t bits;      // 4 for text, 8 indexed, 24 BGR
    Chipset chipset;
    bool vesa;
};

const ModeSpec* find_bios_mode(uint8_t number);
const ModeSpec* find_vesa_mode(uint16_t number);
const ModeSpec& text_mode();
const ModeSpec* video7_mode();  // 640x480x256 of AX=6F05h, BX=0067h

constexpr uint32_t kVideoMemory = 1u << 20;
// A far pointer into a window stays valid for 64 KB past any seg:off of the window's
// 64 KB segment range, wherever the bank is.
constexpr uint32_t kVideoSlack = 0x30000;
constexpr uint16_t kRomSegment = 0xC000;
constexpr uint32_t kRomSize = 0x8000;
constexpr uint16_t kAtiPort = 0x1CE;        // the word at C000:0010h
constexpr uint16_t kWinFuncOffset = 0x0200;  // WinFuncPtr = C000:0200h
constexpr uint16_t kOemStringOffset = 0x0100;
constexpr uint16_t kModeListOffset = 0x0140;
constexpr uint16_t kWindowBSegment = 0xB000;

struct Dac {
    std::array<uint8_t, 768> rgb{};  // 6-bit components
    uint8_t write_index = 0, read_index = 0, component = 0;
    bool reading = false;
    std::array<uint8_t, 3> latch{};
};

struct BankRegisters {
    // Tseng
    bool et4000_key = false;
    uint8_t key_3bf = 0;
    uint8_t segment_3cd = 0;
    // Sequencer (3C4h/3C5h) and graphics controller (3CEh/3CFh), 256 indexes each
    uint8_t seq_index = 0, gc_index = 0;
    std::array<uint8_t, 256> seq{}, gc{};
    uint8_t misc = 0xE3;  // 3C2h write, 3CCh read
    bool video7_unlocked = false;
    bool trident_new = false;
    // Chips and Technologies
    uint8_t setup_46e8 = 0;
    bool chips_extended = false;
    uint8_t chips_index = 0;
    std::array<uint8_t, 256> chips{};
    // ATI and Oak
    uint8_t ati_index = 0;
    std::array<uint8_t, 256> ati{};
    uint8_t oak_index = 0;
    std::array<uint8_t, 256> oak{};
    // CRTC and attribute controller, kept only for reading back
    uint8_t crtc_index = 0;
    std::array<uint8_t, 256> crtc{};
};

struct VideoState {
    explicit VideoState(VirtualPc& machine);
    VirtualPc& m;
    zeroed_bytes vram;   // kVideoMemory + kVideoSlack
    zeroed_bytes rom;    // C000h
    const ModeSpec* mode;
    uint32_t window_base[2] = {0, 0};  // byte offsets of windows A and B
    BankRegisters regs;
    Dac dac;
    uint8_t border = 0;
    std::array<uint8_t, 17> attribute_palette{};
    bool refresh_on = true;
    bool vram_written = false;  // handed out for writing since the last clear
    bool font_8x8 = false;

    bool has_vesa() const;
    bool window_b() const;  // the configured two-window BIOS
    void set_mode(const ModeSpec& spec, bool clear);
    void set_window(int window, uint32_t offset);
    // The chipset of the current mode moved its write bank to `offset` (in bytes).
    void chipset_bank(Chipset who, uint32_t offset);
};

// Per-function handlers, one file each.
void vesa_int10(VideoState& s, Regs& r);
void vesa_window_function(VideoState& s, Regs& r);
void dac_int10(VideoState& s, Regs& r);
void dac_out8(Dac& dac, uint16_t port, uint8_t value);
uint8_t dac_in8(Dac& dac, uint16_t port);
void default_palette(Dac& dac);
bool bank_port(uint16_t port);
void bank_out8(VideoState& s, uint16_t port, uint8_t value);
uint8_t bank_in8(VideoState& s, uint16_t port);
void write_string(VideoState& s, Regs& r);
const uint8_t* glyph8x8(uint8_t c);

}  // namespace pc
