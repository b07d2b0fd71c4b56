#include "pc/virtual_pc.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <unistd.h>
#include <stdexcept>
#include <vector>
#include "pc/clock.h"
#include "pc/host/host.h"
#include "pc/host/sound.h"
#include "pc/host/workers.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/script.h"
#include "pc/terminal.h"
#include "pc/timer.h"
#include "pc/video/text_screen.h"
#include "pc/video/video.h"
#include "pc/xms.h"

namespace pc {

namespace {
constexpr uint16_t kRoutineSegment = 0xF000;  // far addresses of the programs' own routines
constexpr uint16_t kBda = 0x40;
constexpr uint16_t kRetracePort = 0x3DA;

bool timer_port(uint16_t port) { return port == 0x40 || port == 0x43; }
}  // namespace

Machine::Machine(const MachineConfig& config) : config_(config) {}

Machine::~Machine() = default;

VirtualPc::VirtualPc(const MachineConfig& config) : Machine(config) {
    clock_.reset(new Clock(config.virtual_clock));
    memory_.reset(new Memory());
    keyboard_.reset(new Keyboard(*this));
    text_.reset(new TextScreen(*this));
    timer_.reset(new Timer(*this));
    video_.reset(new Video(*this));
    mouse_.reset(new Mouse(*this));
    xms_.reset(new Xms(*this));
    host_.reset(new Host(*this));
    dos_.reset(new Dos(*this));
    sound_.reset(new Sound(*this));
    workers_.reset(new Workers(config.threads));
    std::string error;
    if (!parse_script(config.keys, script_, error)) throw std::invalid_argument(error);
    set_bios_data();
    refresh_ticks(false);
    terminal::install_sigint();
    keyboard_->service();  // the terminal goes raw now: keys typed from the start are the program's
}

// The devices go while this is still a VirtualPc, last built first gone, as members would.
VirtualPc::~VirtualPc() {
    shutdown();
    script_.clear();
    routines_.clear();
    sound_.reset();
    dos_.reset();
    host_.reset();
    xms_.reset();
    mouse_.reset();
    video_.reset();
    timer_.reset();
    text_.reset();
    keyboard_.reset();
    memory_.reset();
    clock_.reset();
}

void Machine::int10(Regs& r) {
    // Not a poll: bank switches and palette loads come in the middle of drawing, and a
    // frame taken there would show half a picture. Video takes its own at mode changes.
    activity();
    bool text_call = r.ah == 0x02 || r.ah == 0x03 || r.ah == 0x06 || r.ah == 0x07 || r.ah == 0x09 ||
                     r.ah == 0x0A || r.ah == 0x0E || r.ah == 0x13;
    if (text_call && !video_->graphics()) {
        text_->int10(r);
        return;
    }
    video_->int10(r);
    if (r.ah == 0x00 && (r.al & 0x7F) == 0x03) text_->reset(!(r.al & 0x80));  // bit 7: keep the screen
}

void Machine::int16(Regs& r) {
    if (r.ah == 0x01 || r.ah == 0x11) poll_input();
    else service();
    keyboard_->int16(r);
}

void Machine::int2f(Regs& r) { file_call(); xms_->int2f(r); }

void Machine::int33(Regs& r) {
    if (r.ax == 3 || r.ax == 5 || r.ax == 6) poll_input();
    else { activity(); service(); }
    mouse_->int33(r);
}

void Machine::far_call(FarPtr target, Regs& r) {
    file_call();
    if (xms_->owns_far(target)) xms_->far_call(target, r);
    else if (video_->owns_far(target)) video_->far_call(target, r);
}

uint8_t Machine::in8(uint16_t port) {
    if (timer_port(port)) {
        if (!timer_->count_latched()) poll_input();  // a latched reading polled at its latch
        return timer_->in8(port);
    }
    if (port == kRetracePort) poll_input();
    else activity();
    if (video_->owns_port(port)) return video_->in8(port);
    return 0xFF;
}

void Machine::out8(uint16_t port, uint8_t value) {
    if (timer_port(port)) {
        // A latch command starts a reading of the clock: that reading is one poll, so a
        // wait on the timer idles once per reading, not once per port access.
        if (port == 0x43 && (value & 0xF0) == 0) poll_input();
        timer_->out8(port, value);
        return;
    }
    activity();
    if (video_->owns_port(port)) video_->out8(port, value);
}

void Machine::out16(uint16_t port, uint16_t value) {
    out8(port, uint8_t(value));
    out8(uint16_t(port + 1), uint8_t(value >> 8));
}

uint8_t* Machine::far_ptr(uint16_t seg, uint16_t off) {
    activity();
    if (seg <= kBda + 0x10) refresh_ticks(false);  // a pointer into the data area sees a fresh count
    return device_ptr(seg, off);
}

uint8_t* Machine::device_ptr(uint16_t seg, uint16_t off) {
    if (video_->owns_segment(seg)) return video_->far_ptr(seg, off);
    if (seg >= 0xB800 && seg < 0xC000) return text_->memory() + ((uint32_t(seg - 0xB800) << 4) + off) % 0x8000;
    return memory_->at(seg, off);
}

// What the BIOS leaves in its data area at boot, for a colour VGA in text mode 3.
void Machine::set_bios_data() {
    auto word = [this](uint16_t off, uint16_t v) {
        uint8_t* p = memory_->at(kBda, off);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
    };
    word(0x10, 0x0023);        // equipment: a diskette, the coprocessor, 80x25 colour
    word(0x13, 640);           // KB of conventional memory
    *memory_->at(kBda, 0x49) = 0x03;
    word(0x4A, 80);            // columns
    word(0x4C, 4096);          // bytes per text page
    word(0x63, 0x3D4);         // CRT controller
    *memory_->at(kBda, 0x84) = 24;  // rows - 1
    word(0x85, 16);            // character height
}

void Machine::refresh_ticks(bool reading) {
    uint32_t t = timer_->ticks(reading);
    uint8_t* bda = memory_->at(kBda, 0x6C);
    for (int i = 0; i < 4; ++i) bda[i] = uint8_t(t >> (8 * i));
    bda[4] = timer_->past_midnight() ? 1 : 0;
}

// A read of the BIOS data area: the keyboard pointers are a poll, the tick count a
// reading of the clock.
static bool keyboard_word(uint16_t seg, uint16_t off) {
    uint32_t linear = (uint32_t(seg) << 4) + off;
    return linear >= 0x41A && linear < 0x41E;
}
static bool tick_word(uint16_t seg, uint16_t off) {
    uint32_t linear = (uint32_t(seg) << 4) + off;
    return linear >= 0x46C && linear <= 0x470;
}

const uint8_t* Machine::peek_ptr(uint16_t seg, uint16_t off) {
    bool tick = tick_word(seg, off);
    if (keyboard_word(seg, off) || (tick && !timer_->tick_read_pending())) poll_input();
    else if (!tick && !video_->owns_segment(seg)) service();  // the ATI bank port in the video ROM: mid-drawing
    if (tick) {
        refresh_ticks(true);
        timer_->tick_read_done();
    } else if (seg <= kBda + 0x10) {
        refresh_ticks(false);
    }
    return device_ptr(seg, off);
}

uint8_t Machine::peek8(uint16_t seg, uint16_t off) { return *peek_ptr(seg, off); }

uint16_t Machine::peek16(uint16_t seg, uint16_t off) {
    const uint8_t* p = peek_ptr(seg, off);
    return uint16_t(p[0] | (p[1] << 8));
}

void Machine::poke8(uint16_t seg, uint16_t off, uint8_t v) { *far_ptr(seg, off) = v; }

void Machine::poke16(uint16_t seg, uint16_t off, uint16_t v) {
    uint8_t* p = far_ptr(seg, off);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

FarPtr Machine::install_routine(std::function<void()> routine) {
    routines_.push_back(std::move(routine));
    return {kRoutineSegment, uint16_t(routines_.size() * 16)};
}

bool Machine::is_routine(FarPtr address) const {
    return address.seg == kRoutineSegment && address.off != 0 && address.off % 16 == 0 &&
           size_t(address.off / 16) <= routines_.size();
}

void Machine::call_routine(FarPtr address) {
    if (!is_routine(address)) return;
    routines_[address.off / 16 - 1]();
}

void Machine::sound_play(const SoundBlock& block, uint64_t at_us, uint64_t slack_us) {
    sound_->play(block, at_us, slack_us);
}

int Machine::worker_count() const { return workers_->count(); }

void Machine::run_parallel(size_t tasks, const std::function<void(size_t)>& task, double cost) {
    workers_->run(tasks, task, cost);
}

bool Machine::start_alone() { return workers_->start_alone(); }

void Machine::alone_cost(double cost) { workers_->alone_cost(cost); }

bool Machine::runs_alone() const { return workers_->alone(); }

void Machine::sound_stop() { sound_->stop(); }

uint64_t Machine::sound_end_us() { return std::max(sound_->end_us(), clock_->peek_us()); }

uint64_t Machine::time_us() const { return clock_->peek_us(); }

uint64_t Machine::now_us() { return clock_->now_us(); }

uint64_t Machine::wait_until_us(uint64_t due, uint64_t now) {
    while (now < due) {
        if (clock_->is_virtual()) idle();
        else expect_in_us(due - now);
        now = clock_->now_us();
    }
    return now;
}

void Machine::expect_in_us(uint64_t us) {
    if (clock_->is_virtual()) return;
    const uint64_t now = clock_->peek_us();
    spin_until_us_ = std::max(spin_until_us_, now + us + kSpinUs);
    if (us <= kSpinUs) return;
    dos_->release_output();
    clock_->rest(std::min(us - kSpinUs, kRestUs));
}

void Machine::deliver_script() {
    uint64_t now = clock_->peek_us();
    while (next_event_ < script_.size() && script_[next_event_].time_us <= now) {
        const InputEvent& e = script_[next_event_++];
        switch (e.kind) {
        case InputEvent::kKey: keyboard_->push(e.key); break;
        case InputEvent::kMouse: mouse_->press(e.button); break;
        case InputEvent::kCtrlBreak: dos_->ctrl_break(); break;
        }
    }
}

void Machine::service() {
    if (!running_) return;
    host_->service();
    sound_->service();
    keyboard_->service();
    deliver_script();
    if (terminal::take_sigint()) dos_->ctrl_break();  // Ctrl-Break: vector 1Bh now
    video_->present();
    dos_->take_break(false);
}

void Machine::file_call(bool standard_output) {
    if (!standard_output) dos_->release_output();
    activity();
    if (!running_) return;
    if (terminal::take_sigint()) dos_->ctrl_break();
    dos_->take_break(true);
}

void Machine::poll_input() {
    clock_->poll();
    if (polls_in_a_row_++ == 0) polls_since_us_ = clock_->peek_us();
    if (polls_in_a_row_ > kBusyPolls && clock_->peek_us() >= spin_until_us_) idle();
    service();
    // A program that does nothing but wait for input that can no longer come would
    // wait for ever: after kStuckWaitUs of it, it gets the Esc a user would press.
    if (clock_->peek_us() - polls_since_us_ >= kStuckWaitUs && input_exhausted()) {
        keyboard_->push(kKeyEsc);
        polls_since_us_ = clock_->peek_us();
    }
}

bool Machine::input_exhausted() {
    return keyboard_->input_ended() && next_event_ >= script_.size() && !host_->has_window();
}

void Machine::wait_for_input() {
    idle();
    service();
}

void Machine::idle() {
    dos_->release_output();
    clock_->idle();
}

void Machine::note(const char* format, ...) {
    dos_->release_output();
    va_list args;
    va_start(args, format);
    vdprintf(config_.err_fd, format, args);
    va_end(args);
}

void Machine::shutdown() {
    if (!running_) return;
    dos_->release_output();
    running_ = false;
    sound_->shutdown();
    video_->shutdown();
    // As the DOS shell does before its prompt: a line the program left open is ended on
    // the terminal (redirected output keeps the program's bytes).
    if (text_->mirrored() && text_->column() != 0 && ::write(config_.out_fd, "\r\n", 2) < 0) {
    }
    keyboard_->restore_terminal();
    dos_->close_all();
    terminal::remove_sigint();
}

}  // namespace pc
