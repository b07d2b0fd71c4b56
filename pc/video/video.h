// The display adapter: VGA, the VESA BIOS, the bank registers of the SVGA chipsets,
// the DAC and the retrace status, over 1 MB of video memory.
#pragma once
#include <array>
#include <cstdint>
#include "pc/host/frame.h"
#include "pc/regs.h"

namespace pc {

class VirtualPc;

class Video {
public:
    explicit Video(VirtualPc& m);
    ~Video();

    void int10(Regs& r);                 // every INT 10h function the text screen does not take
    bool owns_port(uint16_t port) const;
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    bool owns_segment(uint16_t seg) const;            // A000h (and any VESA window segment), the ROM at C000h
    uint8_t* far_ptr(uint16_t seg, uint16_t off);     // through the current bank
    bool owns_far(FarPtr target) const;               // the VESA WinFuncPtr
    void far_call(FarPtr target, Regs& r);
    uint8_t current_mode() const;                     // BIOS mode number (03h in text)
    uint16_t vesa_mode() const;                       // what 4F03h reports
    bool graphics() const;

    // Called at the program's polls: shows the screen, takes a recorded frame.
    void present();
    // End of session: back to text, recordings and the snapshot written.
    void shutdown();

    // For tests and the host: the adapter as it stands.
    const uint8_t* memory() const;                    // 1 MB of video memory, linear
    uint32_t window_offset(int window) const;         // where window A (0) or B (1) starts in it
    const std::array<uint8_t, 768>& dac() const;      // 6-bit red, green, blue per entry
    uint8_t border() const;
    Frame screen() const;                             // the visible screen as 8-bit RGB
    int frames_recorded() const;

    struct Impl;
private:
    Impl* impl_;
};

}  // namespace pc
