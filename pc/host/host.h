// What shows the machine to a person: the SDL2 window, or nothing when headless.
#pragma once
#include <cstdint>

namespace pc {

class Machine;

class Host {
public:
    explicit Host(Machine& m);
    ~Host();
    bool has_window() const;
    void service();  // window events into the keyboard buffer and the mouse driver
    struct Impl;
private:
    Impl* impl_;
};

}  // namespace pc
