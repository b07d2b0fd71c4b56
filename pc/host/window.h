// A window on the host's display that shows frames and hands back input.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "pc/config.h"
#include "pc/host/frame.h"

namespace pc {

struct WindowEvent {
    enum Kind { kKey, kCtrlBreak, kClick, kClose, kScreenshot } kind = kKey;
    uint16_t key = 0;  // scan code in the high byte, character in the low byte
    int button = 0;    // 0 left, 1 right
};

// How the window first appears: its title, its size on the host, how it scales.
struct WindowSetup {
    std::string title = "pcrun";
    int width = 640, height = 480;
    Scaling scaling = Scaling::kNearest;
};

// The window takes Alt+Enter and F11 (fullscreen on and off) itself and hands Ctrl+F5 back
// as kScreenshot; none of them reaches the program.
class Window {
public:
    // Null when there can be no window (built without SDL2, no display); `why` says so.
    static std::unique_ptr<Window> open(const WindowSetup& setup, std::string& why);
    ~Window();
    void show(const Frame& frame);
    void set_title(const std::string& title);
    bool next_event(WindowEvent& event);
    // What the window shows now, as read back from it.
    Frame read_back();
    int refresh_hz() const;
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc
