// Mode set for VGA, the VESA BIOS and the SVGA chipsets, and the centring of the picture.
#include <cstring>
#include "mpeg/adapter/adapter.h"
#include "mpeg/player/console.h"

namespace torvo {

namespace {

const char kModeRefused[] = "graphic card doesn't support requested mode\n";

}  // namespace

void set_vesa_mode(Context& c) {
    const Settings& s = c.settings;
    AdapterState& a = c.adapter;
    uint16_t mode = 0x0101;
    if (s.true_colour) mode = s.adapter == Adapter::vga ? 0x010F : 0x0112;

    if (call_video_bios(c, 0x4F02, mode, 0, 0, 0) != 0x004F) fatal_error(c, kModeRefused);

    // The BIOS fills the record where ES:DI points, in machine memory, over the presets;
    // its status is not checked (bit 0 of ModeAttributes is).
    uint8_t* record = c.machine.far_ptr(bios_segment(c), kBiosModeInfo);
    std::memcpy(record, &a.display_mode, sizeof(ModeInfoBlock));
    call_video_bios(c, 0x4F01, 0, mode, 0, kBiosModeInfo);
    std::memcpy(&a.display_mode, record, sizeof(ModeInfoBlock));
    ModeInfoBlock& m = a.display_mode;

    if (!(m.ModeAttributes & 1)) fatal_error(c, kModeRefused);
    if ((m.WinAAttributes & 0x05) == 0x05) {
        a.window_number = 0;
        a.window_segment = m.WinASegment;
    } else {
        a.window_number = 1;
        a.window_segment = m.WinBSegment;
    }
    if (!(m.ModeAttributes & 2)) {
        m.XResolution = s.adapter == Adapter::vga ? 320 : 640;
        m.YResolution = s.adapter == Adapter::vga ? 200 : 480;
    }
    // window_copy divides by the granularity and splits lines at the window end: a
    // BIOS that reports 0 for either means the plain 64 KB window.
    if (m.WinGranularity == 0) m.WinGranularity = 64;
    if (m.WinSize == 0 || m.WinSize > 64) m.WinSize = 64;
    if (s.true_colour) m.XResolution = uint16_t(m.XResolution * 3);
}

void set_graphics_mode(Context& c, int picture_width, int picture_height) {
    const Settings& s = c.settings;
    AdapterState& a = c.adapter;
    if (s.true_colour && s.adapter != Adapter::vga && s.adapter != Adapter::vesa)
        fatal_error(c, "TrueColor requires VESA BIOS\n");

    ModeInfoBlock& m = a.display_mode;
    m = ModeInfoBlock{};
    m.XResolution = s.adapter == Adapter::vga ? 320 : 640;
    m.YResolution = s.adapter == Adapter::vga ? 200 : 480;
    m.WinGranularity = adapter_driver(s.adapter).granularity_kb;
    m.WinSize = 64;
    m.BytesPerScanLine = m.XResolution;
    a.window_number = 0;
    a.window_segment = 0xA000;

    c.settings.display_active = true;
    if (s.adapter == Adapter::vesa || (s.adapter == Adapter::vga && s.true_colour)) {
        set_vesa_mode(c);
    } else if (s.adapter != Adapter::none) {
        const AdapterDriver& driver = adapter_driver(s.adapter);
        call_video_bios(c, driver.mode_ax, driver.mode_bx, 0, 0, 0);
    }

    // Centred in whole pixels: halving a byte difference would put an odd-width
    // true-colour picture off its blue-green-red boundaries.
    int bytes_per_pixel = s.true_colour ? 3 : 1;
    int w = picture_width * bytes_per_pixel;
    a.x_offset = int16_t((int(m.XResolution) / bytes_per_pixel - picture_width) / 2 * bytes_per_pixel);
    a.y_offset = int16_t((int(m.YResolution) - picture_height) / 2);
    a.line_bytes = uint16_t(a.x_offset >= 0 ? w : m.XResolution);
}

}  // namespace torvo
