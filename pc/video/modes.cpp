// The modes the adapter knows, and what setting one does to the adapter.
#include <algorithm>
#include <cstring>
#include "pc/virtual_pc.h"
#include "pc/video/adapter.h"

namespace pc {

namespace {

// Text modes 00h-03h all show the 80x25 text screen.
constexpr ModeSpec kModes[] = {
    {0x00, 0x00, 80, 25, 4, Chipset::none, false},
    {0x01, 0x01, 80, 25, 4, Chipset::none, false},
    {0x02, 0x02, 80, 25, 4, Chipset::none, false},
    {0x03, 0x03, 80, 25, 4, Chipset::none, false},
    {0x13, 0x13, 320, 200, 8, Chipset::none, false},
    {0x2E, 0x2E, 640, 480, 8, Chipset::tseng, false},  // ET4000, ET3000 and Orchid
    {0x67, 0x67, 640, 480, 8, Chipset::video7, false},  // set through AX=6F05h
    {0x5F, 0x5F, 640, 480, 8, Chipset::paradise, false},
    {0x5D, 0x5D, 640, 480, 8, Chipset::trident, false},
    {0x79, 0x79, 640, 480, 8, Chipset::chips, false},
    {0x62, 0x62, 640, 480, 8, Chipset::ati, false},
    {0x53, 0x53, 640, 480, 8, Chipset::oak, false},
    {0x101, 0x70, 640, 480, 8, Chipset::vesa, true},
    {0x10F, 0x71, 320, 200, 24, Chipset::vesa, true},
    {0x112, 0x72, 640, 480, 24, Chipset::vesa, true},
};

}  // namespace

const ModeSpec* find_bios_mode(uint8_t number) {
    for (const ModeSpec& m : kModes)
        if (!m.vesa && m.number == number && m.number != 0x67) return &m;
    return nullptr;
}

const ModeSpec* find_vesa_mode(uint16_t number) {
    for (const ModeSpec& m : kModes)
        if (m.vesa && m.number == number) return &m;
    // The VESA BIOS sets the standard VGA modes too.
    if (number == 0x03 || number == 0x13) return find_bios_mode(uint8_t(number));
    return nullptr;
}

const ModeSpec& text_mode() { return kModes[3]; }

const ModeSpec* video7_mode() { return &kModes[6]; }

VideoState::VideoState(VirtualPc& machine)
    : m(machine), vram(kVideoMemory + kVideoSlack), rom(kRomSize + kVideoSlack), mode(&text_mode()) {
    rom[0] = 0x55;
    rom[1] = 0xAA;
    rom[2] = uint8_t(kRomSize / 512);
    rom[0x10] = uint8_t(kAtiPort);
    rom[0x11] = uint8_t(kAtiPort >> 8);
    static const char kOem[] = "PCVIDEO universal VGA";
    std::memcpy(rom.data() + kOemStringOffset, kOem, sizeof kOem);
    uint8_t* list = rom.data() + kModeListOffset;
    for (uint16_t n : {0x101, 0x10F, 0x112, 0xFFFF}) {
        *list++ = uint8_t(n);
        *list++ = uint8_t(n >> 8);
    }
    default_palette(dac);
}

bool VideoState::has_vesa() const { return !m.config().no_vesa; }
bool VideoState::window_b() const { return m.config().vesa_window_b; }

void VideoState::set_mode(const ModeSpec& spec, bool clear) {
    mode = &spec;
    window_base[0] = window_base[1] = 0;
    regs = BankRegisters{};  // every chipset's banks back to 0, extensions locked
    refresh_on = true;
    font_8x8 = false;
    dac.component = 0;
    default_palette(dac);
    // Memory nobody wrote since the last clear is still zeros; one memset otherwise (a byte
    // loop costs a sanitizer check per byte of the 1 MB).
    if (clear && vram_written) {
        std::memset(vram.data(), 0, kVideoMemory);
        vram_written = false;
    }
}

void VideoState::set_window(int window, uint32_t offset) {
    window_base[window & 1] = offset % kVideoMemory;
}

void VideoState::chipset_bank(Chipset who, uint32_t offset) {
    if (mode->chipset != who) return;  // another chipset's registers: the window stays
    set_window(0, offset);
    set_window(1, offset);
}

}  // namespace pc
