/*
 * Connects the machine to a window on the host's display, or lets it run without one. service()
 * carries window events to the keyboard, mouse and Ctrl-Break handling, while due() paces the
 * pictures that show() sends the other way. The window exists only between a successful open() and
 * close(), so the methods that use it test for it first. A failed open() is not tried again.
 */
#include "pc/host/host.h"
#include <unistd.h>
#include <chrono>
#include <string>
#include "pc/dos/dos.h"
#include "pc/host/screenshot.h"
#include "pc/host/window.h"
#include "pc/keyboard.h"
#include "pc/virtual_pc.h"
#include "pc/mouse.h"

namespace pc {

namespace {
using Steady = std::chrono::steady_clock;
constexpr auto kEventInterval = std::chrono::milliseconds(2);  // window events are looked at this often
}

struct Host::Impl {
    VirtualPc& m;
    std::unique_ptr<Window> window;
    bool no_window = false;  // tried once and there can be none: stay headless
    Steady::time_point last_events{}, last_frame{};
    std::string title = "pcrun";

    void deliver(const WindowEvent& e) {
        switch (e.kind) {
        case WindowEvent::kKey: m.keyboard().push(e.key); break;
        case WindowEvent::kCtrlBreak: m.dos().ctrl_break(); break;
        case WindowEvent::kClick: m.mouse().press(e.button); break;
        case WindowEvent::kClose: m.keyboard().push(kKeyEsc); break;  // closing asks the program to stop
        case WindowEvent::kScreenshot: write_screenshot(m, m.config().program); break;
        }
    }
};

// A headless configuration sets no_window from the start, so open() returns before trying and
// prints no note.
Host::Host(VirtualPc& m) : impl_(new Impl{m, nullptr, m.config().headless}) {}
Host::~Host() = default;

bool Host::has_window() const { return impl_->window != nullptr; }

void Host::service() {
    if (!impl_->window) return;
    auto now = Steady::now();
    if (now - impl_->last_events < kEventInterval) return;
    impl_->last_events = now;
    // The window is tested again before each event, so a close() reached while one is being
    // delivered ends the loop.
    WindowEvent e;
    while (impl_->window && impl_->window->next_event(e)) impl_->deliver(e);
}

void Host::open(int width, int height) {
    if (impl_->window || impl_->no_window) return;
    std::string why;
    (void)width;
    (void)height;
    const MachineConfig& c = impl_->m.config();
    impl_->window = Window::open({impl_->title, c.window_width, c.window_height, c.scaling}, why);
    if (impl_->window) return;
    impl_->no_window = true;  // headless from now on
    // Pictures that no one will see: say so, once, on standard error.
    if (why.empty()) why = "the display refused it";
    impl_->m.note("pcrun: no window (%s): running without a display\n", why.c_str());
}

void Host::close() { impl_->window.reset(); }

bool Host::due() {
    if (!impl_->window) return false;
    auto now = Steady::now();
    auto interval = std::chrono::microseconds(1000000 / impl_->window->refresh_hz());
    if (now - impl_->last_frame < interval) return false;
    // Counted from now, not from the moment that was missed, so a late caller gets one frame and
    // no burst to catch up. At 60 Hz the interval is 1000000 / 60 = 16666 microseconds.
    impl_->last_frame = now;
    return true;
}

void Host::show(const Frame& frame) {
    if (impl_->window) impl_->window->show(frame);
}

void Host::playing(const std::string& dos_name) {
    // Both "C:\CLIPS\A.FLI" and "C:A.FLI" give "A.FLI". The title is stored even without a window,
    // so one opened later starts with it.
    size_t base = dos_name.find_last_of("\\/:");
    std::string file = base == std::string::npos ? dos_name : dos_name.substr(base + 1);
    const std::string& program = impl_->m.config().program;
    impl_->title = (program.empty() ? "pcrun" : program) + " - " + file;
    if (impl_->window) impl_->window->set_title(impl_->title);
}

Frame Host::read_back() { return impl_->window ? impl_->window->read_back() : Frame{}; }

}  // namespace pc
