// Built without SDL2: there is never a window.
#include "pc/host/window.h"

namespace pc {

struct Window::Impl {};

std::unique_ptr<Window> Window::open(const WindowSetup&, std::string& why) {
    why = "built without SDL2";
    return nullptr;
}
Window::~Window() = default;
void Window::show(const Frame&) {}
void Window::set_title(const std::string&) {}
bool Window::next_event(WindowEvent&) { return false; }
Frame Window::read_back() { return {}; }
int Window::refresh_hz() const { return 60; }

}  // namespace pc
