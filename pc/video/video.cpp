#include "pc/video/video.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "pc/clock.h"
#include "pc/host/host.h"
#include "pc/host/recorder.h"
#include "pc/virtual_pc.h"
#include "pc/video/adapter.h"

namespace pc {

namespace {

constexpr uint64_t kRefreshHz = 70;
constexpr uint64_t kRetraceUs = 64;  // two lines of the 70 Hz modes

uint8_t expand6(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

uint32_t visible_bytes(const ModeSpec& mode) { return uint32_t(mode.width) * mode.height * (mode.bits / 8); }

bool is_graphics(const ModeSpec& mode) { return mode.bits >= 8; }

// What was on the screen when a consumer last took it, to tell whether it changed.
struct Shown {
    const ModeSpec* mode = nullptr;
    bool refresh = false;
    std::array<uint8_t, 768> dac{};
    std::vector<uint8_t> vram;

    bool update(const VideoState& s) {
        uint32_t n = visible_bytes(*s.mode);
        bool same = mode == s.mode && refresh == s.refresh_on && dac == s.dac.rgb && vram.size() == n &&
                    std::memcmp(vram.data(), s.vram.data(), n) == 0;
        if (same) return false;
        mode = s.mode;
        refresh = s.refresh_on;
        dac = s.dac.rgb;
        vram.assign(s.vram.data(), s.vram.data() + n);
        return true;
    }
};

}  // namespace

struct Video::Impl {
    explicit Impl(VirtualPc& m)
        : s(m), recorder(m.config().record_dir, m.config().record_png, m.config().err_fd) {}
    VideoState s;
    Recorder recorder;
    Shown recorded, windowed;
    Frame last;                        // the last graphics frame taken, for the snapshot
    uint64_t last_read_refresh = 0;    // the refresh of the last 3DAh read

    bool taking() const { return recorder.active() || !s.m.config().snapshot.empty(); }

    // A frame for the recorder and the snapshot when the screen changed.
    void take() {
        if (!is_graphics(*s.mode) || !s.refresh_on || !taking()) return;
        if (!recorded.update(s)) return;
        last = screen();
        s.m.dos().release_output();  // before what the recorder may say of a failed write
        recorder.add(last, s.m.clock().peek_us());
    }

    void show_window() {
        Host& host = s.m.host();
        if (!host.has_window() || !is_graphics(*s.mode) || !host.due()) return;
        if (windowed.update(s)) host.show(screen());
    }

    Frame screen() const {
        Frame f;
        const ModeSpec& mode = *s.mode;
        if (!is_graphics(mode)) return f;
        f.width = mode.width;
        f.height = mode.height;
        size_t pixels = size_t(mode.width) * mode.height;
        f.rgb.assign(pixels * 3, 0);
        if (!s.refresh_on) return f;
        const uint8_t* v = s.vram.data();
        uint8_t* out = f.rgb.data();
        if (mode.bits == 24) {
            for (size_t i = 0; i < pixels; ++i, v += 3, out += 3) {
                out[0] = v[2];
                out[1] = v[1];
                out[2] = v[0];
            }
        } else {
            std::array<uint8_t, 768> rgb;
            for (size_t i = 0; i < 768; ++i) rgb[i] = expand6(s.dac.rgb[i]);
            for (size_t i = 0; i < pixels; ++i, out += 3) std::memcpy(out, rgb.data() + 3 * v[i], 3);
        }
        return f;
    }

    void mode_set(const ModeSpec& spec, bool clear) {
        take();
        s.set_mode(spec, clear);
        after_mode();
    }

    // The window follows the mode: open in graphics, closed in text.
    void after_mode() {
        const ModeSpec& spec = *s.mode;
        windowed = Shown{};
        if (is_graphics(spec)) s.m.host().open(spec.width, spec.height);
        else s.m.host().close();
    }

    // 3DAh. The bit is set for the retrace's two lines; a read that comes after a
    // retrace it did not see (a busy wait that gave the CPU back meanwhile) sees it
    // still set, so waits for the retrace end once per refresh however coarse the reads.
    uint8_t input_status() {
        uint64_t t = s.m.clock().peek_us();
        uint64_t refresh = t * kRefreshHz / 1000000;
        uint64_t phase = t * kRefreshHz % 1000000;  // in 1/70 us
        bool retrace = phase < kRetraceUs * kRefreshHz || refresh != last_read_refresh;
        last_read_refresh = refresh;
        bool line_blank = t % 32 >= 26;
        return uint8_t((retrace ? 0x08 : 0) | (retrace || line_blank ? 0x01 : 0));
    }

    uint32_t base_for(uint16_t seg) const {
        if (s.mode->chipset == Chipset::none) return 0;  // text and 13h: the first 64 KB
        if (seg >= kWindowBSegment && seg < kWindowBSegment + 0x800) return s.window_base[1];
        return s.window_base[0];
    }
};

Video::Video(VirtualPc& m) : impl_(new Impl(m)) {}
Video::~Video() { delete impl_; }

void Video::int10(Regs& r) {
    VideoState& s = impl_->s;
    switch (r.ah) {
    case 0x00:
        if (const ModeSpec* spec = find_bios_mode(r.al & 0x7F)) impl_->mode_set(*spec, !(r.al & 0x80));
        break;
    case 0x0F:
        r.al = s.mode->bios;
        r.ah = uint8_t(s.mode->bits >= 8 ? s.mode->width / 8 : 80);
        r.bh = 0;
        break;
    case 0x10:
        dac_int10(s, r);
        break;
    case 0x11:
        if (r.al == 0x23 || r.al == 0x12) s.font_8x8 = true;  // the 8x8 set, graphics or text
        break;
    case 0x12:
        if (r.bl == 0x10) {  // EGA information: colour, 256 KB, switches of a VGA
            r.bh = 0;
            r.bl = 3;
            r.ch = 0;
            r.cl = 9;
        } else if (r.bl == 0x36) {  // display refresh: AL 0 on, 1 off
            if (r.al == 1) impl_->take();
            s.refresh_on = r.al == 0;
            r.al = 0x12;
        }
        break;
    case 0x13:
        write_string(s, r);
        break;
    case 0x1A:
        if (r.al == 0x00 && !s.m.config().no_vga) {
            r.al = 0x1A;
            r.bl = 0x08;  // VGA with analogue colour display
            r.bh = 0x00;
        }
        break;
    case 0x4F: {
        bool mode_call = r.al == 0x02;
        if (mode_call) impl_->take();
        vesa_int10(s, r);
        if (mode_call && r.ax == 0x004F) impl_->after_mode();
        break;
    }
    case 0x6F:  // Video Seven extensions
        if (r.al == 0x00) r.bx = 0x5637;  // installed: 'V7'
        else if (r.al == 0x05 && r.bl == 0x67) impl_->mode_set(*video7_mode(), true);
        break;
    default:  // FEh (shadow buffer) and the rest: no DESQview, registers unchanged
        break;
    }
}

bool Video::owns_port(uint16_t port) const { return bank_port(port); }

uint8_t Video::in8(uint16_t port) {
    VideoState& s = impl_->s;
    if (port == 0x3DA || port == 0x3BA) return impl_->input_status();
    if (port >= 0x3C6 && port <= 0x3C9) return dac_in8(s.dac, port);
    return bank_in8(s, port);
}

void Video::out8(uint16_t port, uint8_t value) {
    VideoState& s = impl_->s;
    if (port >= 0x3C7 && port <= 0x3C9) dac_out8(s.dac, port, value);
    else bank_out8(s, port, value);
}

bool Video::owns_segment(uint16_t seg) const {
    const VideoState& s = impl_->s;
    if (seg >= 0xA000 && seg < 0xB000) return true;
    if (seg >= kRomSegment && seg < kRomSegment + (kRomSize >> 4)) return true;
    return s.window_b() && s.mode->vesa && seg >= kWindowBSegment && seg < kWindowBSegment + 0x800;
}

uint8_t* Video::far_ptr(uint16_t seg, uint16_t off) {
    VideoState& s = impl_->s;
    if (seg >= kRomSegment) return s.rom.data() + (uint32_t(seg - kRomSegment) << 4) + off;
    uint16_t window_seg = seg >= kWindowBSegment ? kWindowBSegment : 0xA000;
    uint32_t inside = (uint32_t(seg - window_seg) << 4) + off;
    s.vram_written = true;
    return s.vram.data() + impl_->base_for(seg) + inside;
}

bool Video::owns_far(FarPtr target) const {
    return target.seg == kRomSegment && target.off == kWinFuncOffset;
}

void Video::far_call(FarPtr, Regs& r) {
    VideoState& s = impl_->s;
    if (!s.has_vesa() || s.m.config().vesa_no_winfunc) return;  // does not answer: AX as it was
    if (r.ax == 0x4F05) vesa_window_function(s, r);
}

uint8_t Video::current_mode() const { return impl_->s.mode->bios; }
uint16_t Video::vesa_mode() const { return impl_->s.mode->number; }
bool Video::graphics() const { return is_graphics(*impl_->s.mode); }

void Video::present() {
    if (impl_->recorder.active()) impl_->take();
    impl_->show_window();
}

void Video::shutdown() {
    impl_->take();
    const std::string& snapshot = impl_->s.m.config().snapshot;
    if (!snapshot.empty() && !impl_->last.empty() && !write_picture(snapshot, impl_->last))
        dprintf(impl_->s.m.config().err_fd, "pcrun: cannot write %s\n", snapshot.c_str());
    if (graphics()) impl_->mode_set(text_mode(), false);
}

const uint8_t* Video::memory() const { return impl_->s.vram.data(); }
uint32_t Video::window_offset(int window) const { return impl_->s.window_base[window & 1]; }
const std::array<uint8_t, 768>& Video::dac() const { return impl_->s.dac.rgb; }
uint8_t Video::border() const { return impl_->s.border; }
Frame Video::screen() const { return impl_->screen(); }
int Video::frames_recorded() const { return impl_->recorder.frames(); }

}  // namespace pc
