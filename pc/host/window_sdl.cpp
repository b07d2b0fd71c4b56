// The SDL2 window: the frame scaled to a 4:3 area, keys and clicks handed back.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <cstdlib>
#include "pc/host/window.h"
#include "pc/keyboard.h"
#include "pc/script.h"

namespace pc {

namespace {
constexpr int kWindowWidth = 640, kWindowHeight = 480;  // 4:3, whatever the mode
}

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_w = 0, texture_h = 0;
    int refresh = 60;

    ~Impl() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void draw(const Frame& f) {
        if (!texture || texture_w != f.width || texture_h != f.height) {
            if (texture) SDL_DestroyTexture(texture);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
            texture_w = f.width;
            texture_h = f.height;
        }
        SDL_RenderClear(renderer);
        if (texture) {
            SDL_UpdateTexture(texture, nullptr, f.rgb.data(), f.width * 3);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        }
    }
    Frame last;
};

std::unique_ptr<Window> Window::open(int width, int height, std::string& why) {
    (void)width;
    (void)height;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        why = "no display";
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays the machine's
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    auto* impl = new Impl;
    impl->window = SDL_CreateWindow("PC", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                                    SDL_WINDOW_RESIZABLE);
    if (impl->window) impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
    if (!impl->renderer) {
        why = SDL_GetError();
        delete impl;
        return nullptr;
    }
    SDL_RenderSetLogicalSize(impl->renderer, kWindowWidth, kWindowHeight);  // stays 4:3 when resized
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(impl->window), &mode) == 0 && mode.refresh_rate > 0)
        impl->refresh = mode.refresh_rate;
    SDL_SetRenderDrawColor(impl->renderer, 0, 0, 0, 255);
    SDL_RenderClear(impl->renderer);
    SDL_RenderPresent(impl->renderer);
    return std::unique_ptr<Window>(new Window(impl));
}

Window::~Window() { delete impl_; }

void Window::show(const Frame& frame) {
    impl_->last = frame;
    impl_->draw(frame);
    SDL_RenderPresent(impl_->renderer);
}

Frame Window::read_back() {
    Frame f;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(impl_->renderer, &w, &h) != 0 || w <= 0 || h <= 0) return f;
    if (!impl_->last.empty()) impl_->draw(impl_->last);  // the back buffer is undefined after a present
    f.width = w;
    f.height = h;
    f.rgb.resize(size_t(w) * h * 3);
    if (SDL_RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGB24, f.rgb.data(), w * 3) != 0) return {};
    SDL_RenderPresent(impl_->renderer);
    return f;
}

int Window::refresh_hz() const { return impl_->refresh; }

bool Window::next_event(WindowEvent& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            out = {WindowEvent::kClose};
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out = {WindowEvent::kClose};
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED && !impl_->last.empty()) show(impl_->last);
            break;
        case SDL_TEXTINPUT: {
            unsigned char c = static_cast<unsigned char>(e.text.text[0]);
            if (c >= 0x20 && c < 0x7F && e.text.text[1] == 0) {
                out = {WindowEvent::kKey, key_for_byte(c)};
                return true;
            }
            break;
        }
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            bool ctrl = e.key.keysym.mod & KMOD_CTRL;
            if (ctrl && (k == SDLK_c || k == SDLK_PAUSE)) {
                out = {WindowEvent::kCtrlBreak};
                return true;
            }
            uint16_t key = 0;
            switch (k) {
            case SDLK_ESCAPE: key = Keyboard::kEsc; break;
            case SDLK_RETURN: case SDLK_KP_ENTER: key = key_for_byte('\r'); break;
            case SDLK_BACKSPACE: key = key_for_byte(8); break;
            case SDLK_TAB: key = key_for_byte('\t'); break;
            case SDLK_UP: key = 0x4800; break;
            case SDLK_DOWN: key = 0x5000; break;
            case SDLK_LEFT: key = 0x4B00; break;
            case SDLK_RIGHT: key = 0x4D00; break;
            default:
                if (ctrl && k >= SDLK_a && k <= SDLK_z) key = key_for_byte(uint8_t(k - SDLK_a + 1));
                break;
            }
            if (key) {
                out = {WindowEvent::kKey, key};
                return true;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
                out = {WindowEvent::kClick, 0, e.button.button == SDL_BUTTON_LEFT ? 0 : 1};
                return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

}  // namespace pc
