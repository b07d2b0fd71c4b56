// A window on the host's display that shows frames and hands back input.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "pc/host/frame.h"

namespace pc {

struct WindowEvent {
    enum Kind { kKey, kCtrlBreak, kClick, kClose } kind = kKey;
    uint16_t key = 0;  // scan code in the high byte, character in the low byte
    int button = 0;    // 0 left, 1 right
};

class Window {
public:
    // Null when there can be no window (built without SDL2, no display); `why` says so.
    static std::unique_ptr<Window> open(int width, int height, std::string& why);
    ~Window();
    void show(const Frame& frame);
    bool next_event(WindowEvent& event);
    // What the window shows now, as read back from it.
    Frame read_back();
    int refresh_hz() const;
    struct Impl;
    explicit Window(Impl* impl) : impl_(impl) {}
private:
    Impl* impl_;
};

}  // namespace pc
