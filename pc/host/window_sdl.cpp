// The SDL2 window: the frame scaled to a 4:3 area, keys and clicks handed back.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "pc/host/sdl_library.h"
#include "pc/host/window.h"
#include "pc/keys.h"
#include "pc/script.h"

namespace pc {

namespace {

// The window's entry points, looked up when the first window opens.
struct SdlLibrary : SdlLibraryHandle {
    // Each pointer takes its type from the declaration in SDL.h, so a call through it is checked
    // like a direct one. A new entry point needs two lines, one here and a load in the
    // constructor; without the second it stays null.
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
    decltype(&SDL_GetWindowFlags) GetWindowFlags = nullptr;
    decltype(&SDL_GetWindowSize) GetWindowSize = nullptr;
    decltype(&SDL_GetWindowDisplayIndex) GetWindowDisplayIndex = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_PollEvent) PollEvent = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_RenderClear) RenderClear = nullptr;
    decltype(&SDL_RenderCopy) RenderCopy = nullptr;
    decltype(&SDL_RenderPresent) RenderPresent = nullptr;
    decltype(&SDL_RenderReadPixels) RenderReadPixels = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_SetRenderDrawColor) SetRenderDrawColor = nullptr;
    decltype(&SDL_SetRenderTarget) SetRenderTarget = nullptr;
    decltype(&SDL_SetWindowFullscreen) SetWindowFullscreen = nullptr;
    decltype(&SDL_SetWindowSize) SetWindowSize = nullptr;
    decltype(&SDL_SetWindowTitle) SetWindowTitle = nullptr;
    decltype(&SDL_UpdateTexture) UpdateTexture = nullptr;

    SdlLibrary() {
        // With no handle the pointers stay null, so open() tests `ok` before it makes its first
        // call through them.
        if (!handle) return;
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
        load(GetWindowFlags, "SDL_GetWindowFlags");
        load(GetWindowSize, "SDL_GetWindowSize");
        load(GetWindowDisplayIndex, "SDL_GetWindowDisplayIndex");
        load(InitSubSystem, "SDL_InitSubSystem");
        load(PollEvent, "SDL_PollEvent");
        load(QuitSubSystem, "SDL_QuitSubSystem");
        load(RenderClear, "SDL_RenderClear");
        load(RenderCopy, "SDL_RenderCopy");
        load(RenderPresent, "SDL_RenderPresent");
        load(RenderReadPixels, "SDL_RenderReadPixels");
        load(SetHint, "SDL_SetHint");
        load(SetRenderDrawColor, "SDL_SetRenderDrawColor");
        load(SetRenderTarget, "SDL_SetRenderTarget");
        load(SetWindowFullscreen, "SDL_SetWindowFullscreen");
        load(SetWindowSize, "SDL_SetWindowSize");
        load(SetWindowTitle, "SDL_SetWindowTitle");
        load(UpdateTexture, "SDL_UpdateTexture");
    }
};

// The process's one copy of the library's entry points; loaded once, never changed after.
const SdlLibrary& sdl() {
    static const SdlLibrary library;
    return library;
}

// The largest 4:3 area centred in the window's output, black bars around it.
SDL_Rect picture_area(SDL_Renderer* renderer) {
    int w = 0, h = 0;
    // A size that cannot be had, or an empty one, gives a rectangle of no area, which read_back
    // takes as nothing to read.
    if (sdl().GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return {0, 0, 0, 0};
    // The full width is tried first, and the height decides only when that is too tall. An output
    // of 1920x1080 would need 1440 lines, so the height becomes 1080, the width 1440, and the bars
    // are 240 wide on either side.
    int pw = w, ph = w * 3 / 4;
    if (ph > h) {
        ph = h;
        pw = h * 4 / 3;
    }
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

// Textures take their scaling from the hint at the moment they are made.
SDL_Texture* make_texture(SDL_Renderer* renderer, int access, int w, int h, bool smooth) {
    sdl().SetHint(SDL_HINT_RENDER_SCALE_QUALITY, smooth ? "linear" : "nearest");
    // RGB24 is three bytes a pixel, hence the pitch of width * 3 wherever pixels go in or out. The
    // result may be null, which draw and sharp_stage check for.
    return sdl().CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, access, w, h);
}
}  // namespace

// Made only after InitSubSystem has succeeded, because the destructor gives that start back. Any
// later failure in open() is undone by just dropping the Impl.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // the frame at the mode's resolution
    int texture_w = 0, texture_h = 0;
    SDL_Texture* scaled = nullptr;  // sharp scaling: the frame at a whole multiple, smoothed from there
    int scaled_w = 0, scaled_h = 0;
    Scaling scaling = Scaling::kNearest;
    int windowed_w = 0, windowed_h = 0;  // the size to go back to from fullscreen
    int refresh = 60;
    // The frame show() was last given, kept so that a repaint, a resize, a fullscreen switch or
    // read_back can draw it again. Empty until the first show().
    Frame last;

    ~Impl() {
        // Textures go before their renderer, which would otherwise free them itself and leave
        // these pointers dangling, and the renderer goes before its window. The null checks serve
        // an Impl that open() gave up on halfway.
        if (scaled) sdl().DestroyTexture(scaled);
        if (texture) sdl().DestroyTexture(texture);
        if (renderer) sdl().DestroyRenderer(renderer);
        if (window) sdl().DestroyWindow(window);
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
    }

    // `by` may be null when the making failed; `t` is then null too, and the next draw tries
    // again.
    static void replace(SDL_Texture*& t, SDL_Texture* by) {
        if (t) sdl().DestroyTexture(t);
        t = by;
    }

    // The sharp step's target: the largest whole multiple of the frame that fits the area.
    SDL_Texture* sharp_stage(const SDL_Rect& area) {
        // Each axis has its own multiple: a 320x200 frame in a 1440x1080 area goes 4 times across
        // and 5 times down, to 1280x1000. A frame larger than the area stays at 1. The divisors
        // are not zero, as draw gets here only with a texture and SDL makes none of zero size.
        int w = texture_w * std::max(1, area.w / texture_w), h = texture_h * std::max(1, area.h / texture_h);
        if (!scaled || scaled_w != w || scaled_h != h) {
            // Smoothing is on for this texture only; the frame's own is made with "nearest" in
            // this mode. The whole-multiple copy thus keeps hard pixel edges, and just the last
            // small stretch to the area is smoothed.
            replace(scaled, make_texture(renderer, SDL_TEXTUREACCESS_TARGET, w, h, true));
            scaled_w = w;
            scaled_h = h;
        }
        // Null sends draw back to copying the frame's texture directly, as on a renderer that
        // cannot draw into textures.
        if (!scaled || sdl().SetRenderTarget(renderer, scaled) != 0) return nullptr;
        sdl().RenderCopy(renderer, texture, nullptr, nullptr);
        // Without this the copy that follows in draw would land in `scaled` and not in the window.
        sdl().SetRenderTarget(renderer, nullptr);
        return scaled;
    }

    // Leaves the picture in the back buffer without presenting it: the callers present, and
    // read_back needs to read the pixels in between.
    void draw(const Frame& f) {
        if (!texture || texture_w != f.width || texture_h != f.height) {
            replace(texture, make_texture(renderer, SDL_TEXTUREACCESS_STREAMING, f.width, f.height,
                                          scaling == Scaling::kLinear));
            texture_w = f.width;
            texture_h = f.height;
        }
        // Clears the whole output to the black set in open(), which makes the bars and wipes what
        // an earlier, larger area left there.
        sdl().RenderClear(renderer);
        if (!texture) return;
        sdl().UpdateTexture(texture, nullptr, f.rgb.data(), f.width * 3);
        SDL_Rect area = picture_area(renderer);
        SDL_Texture* source = scaling == Scaling::kSharp ? sharp_stage(area) : nullptr;
        sdl().RenderCopy(renderer, source ? source : texture, nullptr, &area);
    }

    void toggle_fullscreen() {
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test also holds for the mode set
        // below.
        if (sdl().GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
            sdl().SetWindowFullscreen(window, 0);
            // Without a window manager nothing else gives the window its size back.
            sdl().SetWindowSize(window, windowed_w, windowed_h);
        } else {
            // Must be read before the switch; afterwards it would be the size of the desktop.
            sdl().GetWindowSize(window, &windowed_w, &windowed_h);
            sdl().SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        // The area depends on the output's size, so the frame is drawn anew for the new one.
        if (!last.empty()) draw(last);
        sdl().RenderPresent(renderer);
    }
};

// Every return of null sets `why` first. The order matters: the environment is checked before the
// library is loaded, the library before any call into it, and the Impl is made only once the video
// subsystem runs.
std::unique_ptr<Window> Window::open(const WindowSetup& setup, std::string& why) {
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
    // Has to come before the init, which is when SDL would install its handlers.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C stays the machine's
    if (sdl().InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = sdl().GetError();
        return nullptr;
    }
    // SDL falls back on drawing off screen when the display cannot be reached: no one would
    // see that window (unless SDL_VIDEODRIVER asked for it).
    const char* driver = sdl().GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        // No Impl exists yet to do this in its destructor, so the start is given back by hand.
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
        // When DISPLAY is unset or empty, the first check has made sure that `wayland` is a name.
        why = std::string("cannot open display ") + (display && *display ? display : wayland);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->scaling = setup.scaling;
    impl->window = sdl().CreateWindow(setup.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, setup.width,
                                      setup.height, SDL_WINDOW_RESIZABLE);
    // The sharp mode draws into a texture, so a renderer that can do so is asked for first;
    // failing that, any renderer will do.
    if (impl->window) impl->renderer = sdl().CreateRenderer(impl->window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (impl->window && !impl->renderer) impl->renderer = sdl().CreateRenderer(impl->window, -1, 0);
    // Covers a failed window too, since no renderer is then tried. The message is copied before
    // the Impl's destructor makes further SDL calls.
    if (!impl->renderer) {
        why = sdl().GetError();
        return nullptr;
    }
    SDL_DisplayMode mode;
    // SDL reports a rate of 0 when it does not know it; then, as on failure, the 60 stays.
    if (sdl().GetCurrentDisplayMode(sdl().GetWindowDisplayIndex(impl->window), &mode) == 0 && mode.refresh_rate > 0)
        impl->refresh = mode.refresh_rate;
    sdl().SetRenderDrawColor(impl->renderer, 0, 0, 0, 255);
    sdl().RenderClear(impl->renderer);
    sdl().RenderPresent(impl->renderer);
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here and not in the header because unique_ptr can delete an Impl only where its
// definition is known.
Window::~Window() = default;

void Window::show(const Frame& frame) {
    impl_->last = frame;
    impl_->draw(frame);
    sdl().RenderPresent(impl_->renderer);
}

void Window::set_title(const std::string& title) { sdl().SetWindowTitle(impl_->window, title.c_str()); }

// Gives the picture area in the window's own pixels, after scaling and without the bars, so its
// size is not that of the frame shown. Empty when there is no area or the read fails.
Frame Window::read_back() {
    Frame f;
    SDL_Rect area = picture_area(impl_->renderer);
    if (area.w <= 0 || area.h <= 0) return f;
    if (!impl_->last.empty()) impl_->draw(impl_->last);  // the back buffer is undefined after a present
    f.width = area.w;
    f.height = area.h;
    f.rgb.resize(size_t(area.w) * area.h * 3);
    if (sdl().RenderReadPixels(impl_->renderer, &area, SDL_PIXELFORMAT_RGB24, f.rgb.data(), area.w * 3) != 0)
        return {};
    // Puts the redrawn picture on display, and only after the read, since a present leaves the
    // back buffer undefined.
    sdl().RenderPresent(impl_->renderer);
    return f;
}

int Window::refresh_hz() const { return impl_->refresh; }

// Takes events off SDL's queue until one is worth handing back; false means the queue is empty and
// `out` is untouched. Repaints and the fullscreen switch also happen in here, so they wait until
// the caller asks for events.
bool Window::next_event(WindowEvent& out) {
    SDL_Event e;
    while (sdl().PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            out = {WindowEvent::kClose};
            return true;
        case SDL_WINDOWEVENT:
            // SDL follows the closing of its last window with SDL_QUIT, so one close may be handed
            // back twice.
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out = {WindowEvent::kClose};
                return true;
            }
            if ((e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                !impl_->last.empty())
                show(impl_->last);
            break;
        case SDL_TEXTINPUT: {
            unsigned char c = static_cast<unsigned char>(e.text.text[0]);
            // Printable characters come from here, with layout and Shift already applied. Only a
            // single ASCII one passes: an accented letter, two or more bytes in UTF-8, is dropped.
            if (c >= 0x20 && c < 0x7F && e.text.text[1] == 0) {
                out = {WindowEvent::kKey, key_for_byte(c)};
                return true;
            }
            break;
        }
        case SDL_KEYDOWN: {
            SDL_Keycode k = e.key.keysym.sym;
            bool ctrl = e.key.keysym.mod & KMOD_CTRL;
            bool alt = e.key.keysym.mod & KMOD_ALT;
            // The window's own keys; the programs never see them.
            if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
                // A repeat is swallowed as well, so holding the key down switches once.
                if (!e.key.repeat) impl_->toggle_fullscreen();
                break;
            }
            if (ctrl && k == SDLK_F5) {
                if (e.key.repeat) break;
                out = {WindowEvent::kScreenshot};
                return true;
            }
            if (ctrl && k == SDLK_PAUSE) {  // Ctrl-C is a key, as at the terminal
                out = {WindowEvent::kCtrlBreak};
                return true;
            }
            // Stays 0 for a key with nothing to hand back. A plain letter is one of these: it
            // arrives as SDL_TEXTINPUT, and taking it here too would type it twice.
            uint16_t key = 0;
            switch (k) {
            case SDLK_ESCAPE: key = kKeyEsc; break;
            case SDLK_RETURN: case SDLK_KP_ENTER: key = kKeyEnter; break;
            case SDLK_BACKSPACE: key = kKeyBackspace; break;
            case SDLK_TAB: key = kKeyTab; break;
            case SDLK_UP: key = kKeyUp; break;
            case SDLK_DOWN: key = kKeyDown; break;
            case SDLK_LEFT: key = kKeyLeft; break;
            case SDLK_RIGHT: key = kKeyRight; break;
            default:
                // SDL's letter codes are lower-case ASCII, so Ctrl+C becomes 'c' - 'a' + 1 = 3,
                // the control character.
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
