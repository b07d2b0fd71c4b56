// What shows the machine to a person: the SDL2 window, or nothing when headless.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "pc/host/frame.h"

namespace pc {

class VirtualPc;

class Host {
public:
    explicit Host(VirtualPc& m);
    ~Host();
    bool has_window() const;
    void service();  // window events into the keyboard buffer and the mouse driver
    // A graphics mode was set: the window opens (when there can be one).
    void open(int width, int height);
    // Back in text mode: the window closes.
    void close();
    // The window is due for a new picture (no more often than the display refreshes).
    bool due();
    void show(const Frame& frame);
    // The picture the window shows now, read back from the window (empty without one).
    Frame read_back();
    // The program is playing the file of this DOS name: the window's title names it.
    void playing(const std::string& dos_name);
    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pc
