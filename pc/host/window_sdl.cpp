// The SDL2 window: the frame scaled to a 4:3 area, keys and clicks handed back.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include "pc/host/window.h"
#include "pc/keyboard.h"
#include "pc/script.h"

namespace pc {

namespace {

// SDL2 is loaded when the first window opens, not linked: a program that never shows a
// window (a decode to a file, a listing) starts without SDL2 and the many libraries it
// pulls in, which would cost it several megabytes and part of its start-up time.
struct SdlLibrary {
    decltype(&SDL_CreateRenderer) CreateRenderer = nullptr;
    decltype(&SDL_CreateTexture) CreateTexture = nullptr;
    decltype(&SDL_CreateWindow) CreateWindow = nullptr;
    decltype(&SDL_DestroyRenderer) DestroyRenderer = nullptr;
    decltype(&SDL_DestroyTexture) DestroyTexture = nullptr;
    decltype(&SDL_DestroyWindow) DestroyWindow = nullptr;
    decltype(&SDL_GetCurrentDisplayMode) GetCurrentDisplayMode = nullptr;
    decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver = nullptr;
    decltype(&SDL_GetError) GetError = nullptr;
    decltype(&SDL_GetRendererOutputSize) GetRendererOutputSize = nullptr;
    decltype(&SDL_GetWindowDisplayIndex) GetWindowDisplayIndex = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_PollEvent) PollEvent = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_RenderClear) RenderClear = nullptr;
    decltype(&SDL_RenderCopy) RenderCopy = nullptr;
    decltype(&SDL_RenderPresent) RenderPresent = nullptr;
    decltype(&SDL_RenderReadPixels) RenderReadPixels = nullptr;
    decltype(&SDL_RenderSetLogicalSize) RenderSetLogicalSize = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_SetRenderDrawColor) SetRenderDrawColor = nullptr;
    decltype(&SDL_UpdateTexture) UpdateTexture = nullptr;
    void* handle = nullptr;  // kept loaded until the process ends
    bool ok = false;         // every entry point was found

    SdlLibrary() {
        handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        ok = true;
        load(CreateRenderer, "SDL_CreateRenderer");
        load(CreateTexture, "SDL_CreateTexture");
        load(CreateWindow, "SDL_CreateWindow");
        load(DestroyRenderer, "SDL_DestroyRenderer");
        load(DestroyTexture, "SDL_DestroyTexture");
        load(DestroyWindow, "SDL_DestroyWindow");
        load(GetCurrentDisplayMode, "SDL_GetCurrentDisplayMode");
        load(GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver");
        load(GetError, "SDL_GetError");
        load(GetRendererOutputSize, "SDL_GetRendererOutputSize");
        load(GetWindowDisplayIndex, "SDL_GetWindowDisplayIndex");
        load(InitSubSystem, "SDL_InitSubSystem");
        load(PollEvent, "SDL_PollEvent");
        load(QuitSubSystem, "SDL_QuitSubSystem");
        load(RenderClear, "SDL_RenderClear");
        load(RenderCopy, "SDL_RenderCopy");
        load(RenderPresent, "SDL_RenderPresent");
        load(RenderReadPixels, "SDL_RenderReadPixels");
        load(RenderSetLogicalSize, "SDL_RenderSetLogicalSize");
        load(SetHint, "SDL_SetHint");
        load(SetRenderDrawColor, "SDL_SetRenderDrawColor");
        load(UpdateTexture, "SDL_UpdateTexture");
    }
    template <typename F>
    void load(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(handle, name));
        if (!f) ok = false;
    }
};

// The process's one copy of the library's entry points; loaded once, never changed after.
const SdlLibrary& sdl() {
    static const SdlLibrary library;
    return library;
}

constexpr int kWindowWidth = 640, kWindowHeight = 480;  // 4:3, whatever the mode
}

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_w = 0, texture_h = 0;
    int refresh = 60;

    ~Impl() {
        if (texture) sdl().DestroyTexture(texture);
        if (renderer) sdl().DestroyRenderer(renderer);
        if (window) sdl().DestroyWindow(window);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
    }

    void draw(const Frame& f) {
        if (!texture || texture_w != f.width || texture_h != f.height) {
            if (texture) sdl().DestroyTexture(texture);
            texture = sdl().CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, f.width, f.height);
            texture_w = f.width;
            texture_h = f.height;
        }
        sdl().RenderClear(renderer);
        if (texture) {
            sdl().UpdateTexture(texture, nullptr, f.rgb.data(), f.width * 3);
            sdl().RenderCopy(renderer, texture, nullptr, nullptr);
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
        why = "DISPLAY is not set";
        return nullptr;
    }
    if (!sdl().ok) {
        why = "no SDL2 library";
        return nullptr;
    }
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays the machine's
    if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = sdl().GetError();
        return nullptr;
    }
    // SDL falls back on drawing off screen when the display cannot be reached: no one would
    // see that window (unless SDL_VIDEODRIVER asked for it).
    const char* driver = sdl().GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
        why = std::string("cannot open display ") + (display && *display ? display : wayland);
        return nullptr;
    }
    auto* impl = new Impl;
    impl->window = sdl().CreateWindow("PC", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                                    SDL_WINDOW_RESIZABLE);
    if (impl->window) impl->renderer = sdl().CreateRenderer(impl->window, -1, 0);
    if (!impl->renderer) {
        why = sdl().GetError();
        delete impl;
        return nullptr;
    }
    sdl().RenderSetLogicalSize(impl->renderer, kWindowWidth, kWindowHeight);  // stays 4:3 when resized
    SDL_DisplayMode mode;
    if (sdl().GetCurrentDisplayMode(sdl().GetWindowDisplayIndex(impl->window), &mode) == 0 && mode.refresh_rate > 0)
        impl->refresh = mode.refresh_rate;
    sdl().SetRenderDrawColor(impl->renderer, 0, 0, 0, 255);
    sdl().RenderClear(impl->renderer);
    sdl().RenderPresent(impl->renderer);
    return std::unique_ptr<Window>(new Window(impl));
}

Window::~Window() { delete impl_; }

void Window::show(const Frame& frame) {
    impl_->last = frame;
    impl_->draw(frame);
    sdl().RenderPresent(impl_->renderer);
}

Frame Window::read_back() {
    Frame f;
    int w = 0, h = 0;
    if (sdl().GetRendererOutputSize(impl_->renderer, &w, &h) != 0 || w <= 0 || h <= 0) return f;
    if (!impl_->last.empty()) impl_->draw(impl_->last);  // the back buffer is undefined after a present
    f.width = w;
    f.height = h;
    f.rgb.resize(size_t(w) * h * 3);
    if (sdl().RenderReadPixels(impl_->renderer, nullptr, SDL_PIXELFORMAT_RGB24, f.rgb.data(), w * 3) != 0) return {};
    sdl().RenderPresent(impl_->renderer);
    return f;
}

int Window::refresh_hz() const { return impl_->refresh; }

bool Window::next_event(WindowEvent& out) {
    SDL_Event e;
    while (sdl().PollEvent(&e)) {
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
            if (ctrl && k == SDLK_PAUSE) {  // Ctrl-C is a key, as at the terminal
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
