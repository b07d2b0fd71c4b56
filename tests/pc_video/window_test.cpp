// The SDL2 window on a real X server (run by run_under_xvfb.sh): it opens with a
// graphics mode, shows the screen through the DAC scaled to 4:3, hands keys, clicks
// and its closing to the machine, and closes with text mode. Its title names the file
// being played; Alt+Enter and Ctrl+F5 are the window's own.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include "pc/host/host.h"
#include "pc/keyboard.h"
#include "pc/video/video.h"
#include "tests/pc_video/bios.h"
#include "pc/virtual_pc.h"
#include "tests/support/scratch_dir.h"

using namespace pcvideo_test;

namespace {

// Runs a virtual machine with a real SDL window and checks the picture, title, size and input seen
// from both sides. SetUp starts a default machine, or skips the test without a display; a test
// that needs other settings calls start again, which replaces it. Input is put in SDL's event
// queue and reaches the machine when poll makes a keyboard call, so a test must poll before it
// looks for an effect. The helpers until and wait_for repeat that for at most two seconds and then
// give up without failing, leaving the verdict to the caller.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display";
        start(pc::MachineConfig{});
    }
    void start(pc::MachineConfig c) {
        // The clock and input descriptor come from the quiet configuration whatever the caller
        // set, and headless is forced off.
        pc::MachineConfig q = quiet_config();
        c.headless = false;
        c.virtual_clock = q.virtual_clock;
        c.in_fd = q.in_fd;
        // The old machine goes first. Assigning the new one directly would construct it while the
        // old one and its window still existed.
        m.reset();
        m = std::make_unique<pc::VirtualPc>(c);
    }
    // The machine's window, as the window system has it.
    static SDL_Window* sdl_window() {
        // Ids are tried from the top down, so the highest one in use below the limit wins; the
        // result is null while no window is open.
        for (Uint32 id = 1000; id > 0; --id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
        return nullptr;
    }
    static void push_key(SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    // Polls for up to two seconds until `done` holds.
    bool until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            poll();
            if (done()) return true;
            SDL_Delay(5);
        }
        return false;
    }
    void poll() {
        pc::Regs r;
        // Function 01h of INT 16h only asks whether a key is waiting and doesn't take it, so
        // repeated polling leaves the keys for the test to pop.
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
            // An empty frame is never passed to `expect`, which may therefore index pixels freely.
            // On a timeout the last frame read is returned, matching or not, so callers test it
            // again.
            if (!f.empty() && expect(f)) break;
            SDL_Delay(5);
        }
        return f;
    }
    std::unique_ptr<pc::VirtualPc> m;
};

// Rows are packed at three bytes per pixel without padding. The cast makes the offset a size_t
// before it is multiplied.
const uint8_t* pixel(const pc::Frame& f, int x, int y) { return f.rgb.data() + 3 * (size_t(y) * f.width + x); }

// Each scaling, in a window of a size other than 4:3 (bars at the sides).
TEST_F(Window, ShowsTheScreenThroughTheDacScaledToFourByThree) {
    for (pc::Scaling scaling : {pc::Scaling::kNearest, pc::Scaling::kSharp, pc::Scaling::kLinear}) {
        SCOPED_TRACE(int(scaling));
        pc::MachineConfig c;
        c.scaling = scaling;
        // At a height of 450 a 4:3 picture is 600 wide, which leaves 100 of the 700 columns for
        // the bars.
        c.window_width = 700;
        c.window_height = 450;
        start(c);
        EXPECT_FALSE(m->host().has_window()) << "no window in text mode";
        int10(*m, 0x0013);
        ASSERT_TRUE(m->host().has_window());
        // Four quadrants: red, green, blue and a gray of 6-bit 32 (shown as 130).
        int10(*m, 0x1010, 1, 0x0000, 0x3F00);
        // Function 1010h takes the DAC register in BX, red in DH, green in CH and blue in CL, each
        // from 0 to 63; 3F00h in CX is therefore full green.
        int10(*m, 0x1010, 2, 0x3F00, 0x0000);
        int10(*m, 0x1010, 3, 0x003F, 0x0000);
        int10(*m, 0x1010, 4, 0x2020, 0x2000);
        uint8_t* screen = m->far_ptr(0xA000, 0);
        // The right half adds 1 and the lower half 2: pixel (200, 150) gets 1 + 1 + 2 = 4, the
        // gray.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) screen[y * 320 + x] = uint8_t(1 + (x >= 160) + 2 * (y >= 100));
        struct Spot { double fx, fy; uint8_t r, g, b; };
        const Spot spots[] = {
            {0.25, 0.25, 255, 0, 0}, {0.75, 0.25, 0, 255, 0}, {0.25, 0.75, 0, 0, 255}, {0.75, 0.75, 130, 130, 130},
        };
        auto matches = [&](const pc::Frame& f) {
            for (const Spot& s : spots) {
                // The spots are the middles of the quadrants, for example (150, 112) in a 600x450
                // frame, far from the edges where a smoothing scaler mixes neighbouring colours.
                const uint8_t* p = pixel(f, int(s.fx * f.width), int(s.fy * f.height));
                if (p[0] != s.r || p[1] != s.g || p[2] != s.b) return false;
            }
            return true;
        };
        pc::Frame f = wait_for(matches);
        ASSERT_FALSE(f.empty());
        // The frame read back covers the picture without the side bars: 600 * 3 equals 450 * 4.
        EXPECT_EQ(f.width * 3, f.height * 4) << "4:3";
        EXPECT_EQ(f.height, 450);
        EXPECT_TRUE(matches(f));
        int10(*m, 0x0003);
        EXPECT_FALSE(m->host().has_window()) << "text mode closes the window";
    }
}

TEST_F(Window, KeysClicksAndClosingReachTheMachine) {
    int10(*m, 0x4F02, 0x0101);
    ASSERT_TRUE(m->host().has_window());
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "s");
    SDL_PushEvent(&e);
    // SDL_Event is a union, so it is cleared between uses; bytes of the text would otherwise turn
    // up in the button's fields.
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    SDL_Delay(10);
    // One poll has to take in all three queued events. Their order is kept, so the letter is
    // popped before the Esc that stands for closing.
    poll();
    ASSERT_TRUE(m->keyboard().waiting());
    EXPECT_EQ(m->keyboard().pop() & 0xFF, 's');
    EXPECT_EQ(m->keyboard().pop(), pc::Keyboard::kEsc) << "closing the window counts as Esc";
    pc::Regs r;
    // Function 5 of INT 33h takes the button in BX, 1 being the right one, and answers with its
    // number of presses in BX.
    r.ax = 5;
    r.bx = 1;
    m->int33(r);
    EXPECT_EQ(r.bx, 1);
}

// A scratch directory that is the current one while it lives.
using InScratch = test_support::InScratchDir;

TEST_F(Window, TitleNamesTheProgramAndTheFileItReads) {
    InScratch scratch;
    std::ofstream("clip.mpg") << "stream";
    std::ofstream("OTHER.MPG") << "stream";
    pc::MachineConfig c;
    c.program = "TORVO";
    start(c);
    int10(*m, 0x0013);
    ASSERT_NE(sdl_window(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_window()), "pcrun") << "no file read yet";
    char byte;
    uint16_t clip = uint16_t(m->dos().open("clip.mpg", 0).value);
    // Opening alone doesn't name the file; reading a single byte is enough.
    m->dos().read(clip, &byte, 1);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_window()), "TORVO - clip.mpg");
    // Opened only to compare it (as TORVO does with its output name): not the file played.
    uint16_t other = uint16_t(m->dos().open("OTHER.MPG", 0).value);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_window()), "TORVO - clip.mpg");
    // The next file of a wildcard run, once it is read.
    m->dos().close(clip);
    m->dos().read(other, &byte, 1);
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_window()), "TORVO - OTHER.MPG");
}

TEST_F(Window, AltEnterTogglesFullscreenAndNoProgramSeesIt) {
    int10(*m, 0x0013);
    SDL_Window* w = sdl_window();
    ASSERT_NE(w, nullptr);
    SDL_DisplayMode screen;
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &screen), 0);
    // The size is asked of SDL afresh on each call, because the window system may apply a change
    // only some polls later.
    auto size_is = [&](int want_w, int want_h) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        return ww == want_w && wh == want_h;
    };
    push_key(SDLK_RETURN, KMOD_LALT);
    EXPECT_TRUE(until([&] { return size_is(screen.w, screen.h); })) << "fullscreen is the screen's size";
    pc::Frame f = m->host().read_back();
    EXPECT_EQ(f.width * 3, f.height * 4) << "the picture stays 4:3";
    // F11 toggles fullscreen as well, so one key is tried on the way in and the other on the way
    // out.
    push_key(SDLK_F11, KMOD_NONE);
    EXPECT_TRUE(until([&] { return size_is(640, 480); })) << "and back to the window";
    EXPECT_FALSE(m->keyboard().waiting()) << "the program never sees the keys";
}

TEST_F(Window, CtrlF5WritesTheScreenAsTheSnapshotDoes) {
    InScratch scratch;
    pc::MachineConfig c;
    c.program = "Flicka";
    c.snapshot = "snapshot.png";
    // The machine's messages go into a pipe, where the test can read them back.
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    c.err_fd = err[1];
    start(c);
    int10(*m, 0x0013);
    int10(*m, 0x1010, 7, 0x3F20, 0x1000);
    uint8_t* screen = m->far_ptr(0xA000, 0);
    // Every thirteenth pixel takes colour 7. As 13 doesn't divide 320, the marks move from row to
    // row, and a shifted or skewed picture would differ.
    for (int i = 0; i < 320 * 200; ++i) screen[i] = uint8_t(i % 13 == 0 ? 7 : i % 5);
    std::ofstream("flicka_0001.png") << "taken";  // a name in use is passed over
    push_key(SDLK_F5, KMOD_LCTRL);
    ASSERT_TRUE(until([] { return std::filesystem::exists("flicka_0002.png"); }));
    EXPECT_FALSE(m->keyboard().waiting());
    // The snapshot is compared only after the shutdown; the screen hasn't changed since the key
    // was pressed, so the two files must match byte for byte.
    m->shutdown();
    EXPECT_EQ(InScratch::read_file("flicka_0002.png"), InScratch::read_file("snapshot.png"));
    EXPECT_EQ(InScratch::read_file("flicka_0001.png"), "taken");
    // With the writing end closed first, reading an empty pipe returns 0 and fails the check below
    // instead of waiting forever.
    close(err[1]);
    char said[200] = {};
    EXPECT_GT(read(err[0], said, sizeof said - 1), 0);
    EXPECT_STREQ(said, "pcrun: screenshot written to flicka_0002.png\n");
    close(err[0]);
}

TEST_F(Window, CtrlCIsTheTerminalsKeyAndCtrlPauseIsCtrlBreak) {
    int breaks = 0;
    // Interrupt 1Bh is the one a PC BIOS raises for Ctrl-Break, so counting its calls tells a
    // break from an ordinary key.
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
    // The two keys show in different places, one as a waiting key and one as a call of the vector,
    // so the loop goes on until both have arrived or the time is up.
    while ((breaks == 0 || !m->keyboard().waiting()) && std::chrono::steady_clock::now() < end) {
        SDL_Delay(5);
        poll();
    }
    ASSERT_TRUE(m->keyboard().waiting());
    // The high byte 2Eh is the scan code of the C key, the low byte 03h the control character.
    EXPECT_EQ(m->keyboard().pop(), 0x2E03) << "Ctrl-C as typed at the terminal";
    EXPECT_FALSE(m->keyboard().waiting());
    EXPECT_EQ(breaks, 1) << "Ctrl+Pause is Ctrl-Break";
}

TEST(HeadlessWindow, NoWindowWhenConfiguredHeadless) {
    pc::VirtualPc m(quiet_config());
    int10(m, 0x0013);
    EXPECT_FALSE(m.host().has_window());
    EXPECT_TRUE(m.host().read_back().empty());
}

}  // namespace
