// The SDL2 window on a real X server (run by run_under_xvfb.sh): it opens with a
// graphics mode, shows the screen through the DAC scaled to 4:3, hands keys, clicks
// and its closing to the machine, and closes with text mode.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include "pc/host/host.h"
#include "pc/keyboard.h"
#include "pc/video/video.h"
#include "tests/pc_video/bios.h"

using namespace pcvideo_test;

namespace {

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display";
        pc::MachineConfig c = quiet_config();
        c.headless = false;
        m = std::make_unique<pc::Machine>(c);
    }
    void poll() {
        pc::Regs r;
        r.ah = 0x01;
        m->int16(r);
    }
    // Polls for up to two seconds of host time until the window shows `expect`.
    pc::Frame wait_for(const std::function<bool(const pc::Frame&)>& expect) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        pc::Frame f;
        while (std::chrono::steady_clock::now() < end) {
            poll();
            f = m->host().read_back();
            if (!f.empty() && expect(f)) break;
            SDL_Delay(5);
        }
        return f;
    }
    std::unique_ptr<pc::Machine> m;
};

const uint8_t* pixel(const pc::Frame& f, int x, int y) { return f.rgb.data() + 3 * (size_t(y) * f.width + x); }

TEST_F(Window, ShowsTheScreenThroughTheDacScaledToFourByThree) {
    EXPECT_FALSE(m->host().has_window()) << "no window in text mode";
    int10(*m, 0x0013);
    ASSERT_TRUE(m->host().has_window());
    // Four quadrants: red, green, blue and a gray of 6-bit 32 (shown as 130).
    int10(*m, 0x1010, 1, 0x0000, 0x3F00);
    int10(*m, 0x1010, 2, 0x3F00, 0x0000);
    int10(*m, 0x1010, 3, 0x003F, 0x0000);
    int10(*m, 0x1010, 4, 0x2020, 0x2000);
    uint8_t* screen = m->far_ptr(0xA000, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) screen[y * 320 + x] = uint8_t(1 + (x >= 160) + 2 * (y >= 100));
    struct Spot { double fx, fy; uint8_t r, g, b; };
    const Spot spots[] = {
        {0.25, 0.25, 255, 0, 0}, {0.75, 0.25, 0, 255, 0}, {0.25, 0.75, 0, 0, 255}, {0.75, 0.75, 130, 130, 130},
    };
    auto matches = [&](const pc::Frame& f) {
        for (const Spot& s : spots) {
            const uint8_t* p = pixel(f, int(s.fx * f.width), int(s.fy * f.height));
            if (p[0] != s.r || p[1] != s.g || p[2] != s.b) return false;
        }
        return true;
    };
    pc::Frame f = wait_for(matches);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f.width * 3, f.height * 4) << "4:3";
    EXPECT_TRUE(matches(f));
    int10(*m, 0x0003);
    EXPECT_FALSE(m->host().has_window()) << "text mode closes the window";
}

TEST_F(Window, KeysClicksAndClosingReachTheMachine) {
    int10(*m, 0x4F02, 0x0101);
    ASSERT_TRUE(m->host().has_window());
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "s");
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    SDL_Delay(10);
    poll();
    ASSERT_TRUE(m->keyboard().waiting());
    EXPECT_EQ(m->keyboard().pop() & 0xFF, 's');
    EXPECT_EQ(m->keyboard().pop(), pc::Keyboard::kEsc) << "closing the window counts as Esc";
    pc::Regs r;
    r.ax = 5;
    r.bx = 1;
    m->int33(r);
    EXPECT_EQ(r.bx, 1);
}

TEST_F(Window, CtrlCIsTheTerminalsKeyAndCtrlPauseIsCtrlBreak) {
    int breaks = 0;
    m->dos().set_vector(0x1B, m->install_routine([&breaks] { ++breaks; }));
    int10(*m, 0x0013);
    ASSERT_TRUE(m->host().has_window());
    for (SDL_Keycode k : {SDLK_c, SDLK_PAUSE}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        e.key.keysym.mod = KMOD_LCTRL;
        SDL_PushEvent(&e);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while ((breaks == 0 || !m->keyboard().waiting()) && std::chrono::steady_clock::now() < end) {
        SDL_Delay(5);
        poll();
    }
    ASSERT_TRUE(m->keyboard().waiting());
    EXPECT_EQ(m->keyboard().pop(), 0x2E03) << "Ctrl-C as typed at the terminal";
    EXPECT_FALSE(m->keyboard().waiting());
    EXPECT_EQ(breaks, 1) << "Ctrl+Pause is Ctrl-Break";
}

TEST(HeadlessWindow, NoWindowWhenConfiguredHeadless) {
    pc::Machine m(quiet_config());
    int10(m, 0x0013);
    EXPECT_FALSE(m.host().has_window());
    EXPECT_TRUE(m.host().read_back().empty());
}

}  // namespace
