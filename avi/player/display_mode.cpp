// The display mode: 13h or 101h set for the current file, the picture's geometry and
// centring, the VESA window moved by its far function or the interrupt, and the wait for
// the vertical retrace.
#include "avi/context.h"
#include "avi/player/bytes.h"
#include "avi/player/display.h"
#include "avi/player/player.h"

namespace flicka {

void set_display_mode(Context& c) {
    DisplayState& d = c.display;
    PlayerState& p = c.player;
    uint16_t mode = p.player_options.screen_mode == kScreen640x480 ? 0x101 : 0x13;
    set_graphics_mode(c.machine, mode);
    d.display_segment = 0xA000;
    if (mode == 0x13) {
        set_vga_geometry(d, p.avi_info.width, p.avi_info.height);
    } else if (!set_vesa_geometry(d, c.machine, display_scratch(c), p.avi_info.width, p.avi_info.height)) {
        if (!p.several_files) {
            set_video_mode(c, 3);
            new_line(c);
            print_line(c, "Video card not supported in SVGA mode.");
            c.lib.quit = 1;
        }
        p.player_options.screen_mode = kScreen320x200;
        c.lib.status = doslib::kFailure;
        return;
    }
    d.display_segment = doslib::shadow_segment(c.lib, 0xA000);
}

namespace {
constexpr uint16_t kVesaMode = 0x101;
constexpr uint16_t kWinGranularity = 4;
constexpr uint16_t kWinSize = 6;
constexpr uint16_t kWinFuncPtr = 12;
}  // namespace

void set_vga_geometry(DisplayState& display, uint16_t width, uint16_t height) {
    display.mode_number = 0x13;
    display.screen_pitch = 320;
    display.drop_phase = uint8_t(uint16_t(height - 2) % 6);
    display.shown_height = uint16_t(height - uint16_t(height - 2) / 6);
    display.picture_origin = uint16_t(320 * (99 + display.shown_height / 2) + 160 - width / 2);
}

bool set_vesa_geometry(DisplayState& display, pc::Machine& machine, pc::FarPtr info,
                       uint16_t width, uint16_t height) {
    display.mode_number = kVesaMode;
    pc::Regs r;
    r.ax = 0x4F01;
    r.cx = kVesaMode;
    r.es = info.seg;
    r.di = info.off;
    machine.int10(r);
    const uint8_t* mode_info = machine.far_ptr(info.seg, info.off);
    if (r.al != 0x4F || le16(mode_info + kWinSize) != 64) return false;
    // Window positions stay in 64 KB units; an adapter with a finer granularity takes
    // them scaled. One that cannot place the window on every 64 KB is refused.
    uint16_t granularity = le16(mode_info + kWinGranularity);
    if (granularity == 0) granularity = 64;
    if (granularity > 64 || 64 % granularity != 0) return false;
    display.window_units = uint16_t(64 / granularity);
    display.window_function = {le16(mode_info + kWinFuncPtr + 2), le16(mode_info + kWinFuncPtr)};
    display.screen_pitch = 640;
    display.picture_origin = 640u * (239 + height / 2) + 320 - width / 2;
    display.origin_bank = uint16_t(display.picture_origin >> 16);
    display.current_bank = display.origin_bank;
    set_window(display, machine);
    return true;
}

void set_graphics_mode(pc::Machine& machine, uint16_t mode_number) {
    pc::Regs r;
    if (mode_number == 0x13) {
        r.ah = 0x0F;
        machine.int10(r);
        if ((r.al & 0x7F) == 0x13) return;
        r = pc::Regs{};
        r.ax = 0x0013;
        machine.int10(r);
        return;
    }
    r.ax = 0x4F03;
    machine.int10(r);
    if (r.al == 0x4F && (r.bx & 0x3FFF) == mode_number) return;
    r = pc::Regs{};
    r.ax = 0x4F02;
    r.bx = mode_number;
    machine.int10(r);
}

namespace {
// The 256 bytes of palette_buffer behind the faded palette hold the BIOS calls' buffers
// (the VESA mode information, the frame number's text).
constexpr uint16_t kScratchOffset = 1792;
}  // namespace

pc::FarPtr display_scratch(Context& c) {
    // palette_buffer starts 425,984 bytes into the block: 26,624 paragraphs.
    return {uint16_t(c.player.block_segment + (kFrameBufferSize + kIndexBufferSize) / 16), kScratchOffset};
}

void set_window(DisplayState& display, pc::Machine& machine) {
    uint16_t position = uint16_t(display.current_bank * display.window_units);
    pc::Regs r;
    if (!display.window_by_bios) {
        r.ax = 0x4F05;
        r.bx = 0;
        r.dx = position;
        machine.far_call(display.window_function, r);
        if (r.al == 0x4F) return;
        display.window_by_bios = true;  // for the rest of the run
    }
    r = pc::Regs{};
    r.ax = 0x4F05;
    r.bx = 0;
    r.dx = position;
    machine.int10(r);
}

namespace {
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;
// An adapter whose status bit never changes must not hang the player.
constexpr uint32_t kMaxReads = 1u << 22;
}  // namespace

void wait_retrace(pc::Machine& machine) {
    uint32_t reads = 0;
    while ((machine.in8(kInputStatus) & kVerticalRetrace) && ++reads < kMaxReads) {
    }
    reads = 0;
    while (!(machine.in8(kInputStatus) & kVerticalRetrace) && ++reads < kMaxReads) {
    }
}

}  // namespace flicka
