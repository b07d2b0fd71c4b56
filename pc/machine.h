// The machine as the programs see it: DOS, the BIOS and driver interrupts, ports, far
// memory, their own routines, sound and time. The programs include from pc/ only this
// header, pc/dos/dos.h, pc/regs.h, pc/keys.h, pc/sound_block.h and pc/standalone.h (a test
// in tests/boundary holds them to it); the devices and the machine's own bookkeeping are
// pc/'s, reached through VirtualPc (pc/virtual_pc.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "pc/config.h"
#include "pc/dos/dos.h"
#include "pc/regs.h"
#include "pc/sound_block.h"

namespace pc {

class Clock;
class Memory;
class Keyboard;
class TextScreen;
class Timer;
class Video;
class Mouse;
class Xms;
class Host;
class Sound;
class VirtualPc;
class Workers;
struct InputEvent;

class Machine {
public:
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // DOS (INT 21h).
    Dos& dos() { return *dos_; }

    // BIOS and driver interrupts.
    void int10(Regs& r);  // video BIOS and VESA BIOS
    void int16(Regs& r);  // keyboard BIOS
    void int2f(Regs& r);  // multiplex: XMS presence (4300h) and entry (4310h)
    void int33(Regs& r);  // mouse driver
    // A far call to an address a BIOS or driver handed out (XMS entry, VESA WinFuncPtr).
    void far_call(FarPtr target, Regs& r);

    // Port I/O.
    uint8_t in8(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    void out16(uint16_t port, uint16_t value);  // low byte to port, high byte to port + 1

    // Far memory. The pointer stays valid for 64 KB from seg:off (for A000h: within the
    // window at its current bank). Writes through it are seen by the devices.
    uint8_t* far_ptr(uint16_t seg, uint16_t off);
    // Single reads and writes that let devices bring their state up to date first
    // (the BIOS data area's keyboard pointers and tick count).
    uint8_t peek8(uint16_t seg, uint16_t off);
    uint16_t peek16(uint16_t seg, uint16_t off);
    void poke8(uint16_t seg, uint16_t off, uint8_t v);
    void poke16(uint16_t seg, uint16_t off, uint16_t v);

    // A routine of the program's own, given a far address so it can be put in an
    // interrupt vector (the Ctrl-C / Ctrl-Break handler).
    FarPtr install_routine(std::function<void()> routine);
    void call_routine(FarPtr address);
    bool is_routine(FarPtr address) const;  // an address install_routine handed out

    // Sound output, a host facility no PC of the period had. `block` plays from machine
    // time `at_us` on, or right after the sound queued before it when that ends within
    // `slack_us` of `at_us` (blocks meant to follow each other then do, whatever the
    // jitter of their stamps). A part that would lie before the end of the queued sound,
    // or in the past, is dropped.
    void sound_play(const SoundBlock& block, uint64_t at_us, uint64_t slack_us = 0);
    // Drops what is queued and not yet played.
    void sound_stop();
    // Machine time at which the sound queued so far ends (now, when none is).
    uint64_t sound_end_us();
    // Machine time in microseconds, to stamp sound blocks with; moves no virtual clock.
    uint64_t time_us() const;

    // Worker threads, a host facility no PC of the period had (MachineConfig::threads).
    // run_parallel runs task(0) .. task(tasks - 1) on up to worker_count() threads, the
    // caller's among them, and returns when all have ended; tasks must not call the machine.
    // Task i runs on the same thread in every batch. cost: how much work the batch is, in
    // a unit whose one-thread time is about the same from batch to batch; a machine of
    // every core then uses as many threads as have lately been the fastest per unit
    // (fewer when the host is busy), and as many as those batches now use, untimed, when it
    // is negative (work of another kind between them). A cost of 0, or a machine of a
    // number of threads given, uses every thread.
    int worker_count() const;
    void run_parallel(size_t tasks, const std::function<void(size_t)>& task, double cost = 0);
    // On a machine of every core whose batches of a cost now run on one thread: true, and
    // the work from here to the next batch of a cost counts as one, of the cost given to
    // alone_cost, so that the caller may do it its own way, without a batch. runs_alone
    // asks the same and counts nothing. Tasks must not call these.
    bool start_alone();
    void alone_cost(double cost);
    bool runs_alone() const;

    // Machine time in microseconds, read as a program reads a clock (a virtual clock
    // moves on at every reading).
    uint64_t now_us();
    // A busy wait until machine time `due`, given `now`, the time read last: the CPU
    // given back between readings (on a real clock as expect_in_us says). Returns the
    // time read last.
    uint64_t wait_until_us(uint64_t due, uint64_t now);
    // What a busy wait polls for comes in about `us`. On a real clock the machine
    // sleeps until kSpinUs before it, in rests of at most kRestUs, and the polls up to
    // kSpinUs after it spin without giving the CPU back: the moment is seen when it
    // comes, where a host that wakes a sleeper late (by milliseconds, on a busy one)
    // would show it late. Nothing on a virtual clock.
    void expect_in_us(uint64_t us);
    static constexpr uint64_t kSpinUs = 1500, kRestUs = 5000;

    // Brings host input (terminal, window, SIGINT, scripted events) into the machine.
    // Every call above that can observe input or time does this itself; a program calls
    // it in long work that makes no such call, so a key or Ctrl-C typed meanwhile comes in.
    void service();
    // No key can come any more: standard input at its end (not a terminal), no
    // scripted event left, no window.
    bool input_exhausted();

protected:
    // Only VirtualPc builds and ends a machine; VirtualPc makes what follows public to pc/.
    explicit Machine(const MachineConfig& config);
    ~Machine();

    const MachineConfig& config() const { return config_; }

    // Devices, for pc/ itself, pcrun and tests.
    Clock& clock() { return *clock_; }
    Memory& memory() { return *memory_; }
    Keyboard& keyboard() { return *keyboard_; }
    TextScreen& text() { return *text_; }
    Timer& timer() { return *timer_; }
    Video& video() { return *video_; }
    Mouse& mouse() { return *mouse_; }
    Xms& xms() { return *xms_; }
    Host& host() { return *host_; }
    Sound& sound() { return *sound_; }

    // For pc/ itself. A poll of the keyboard, mouse, timer or retrace: brings input in,
    // lets a virtual clock move on, and once polls come many times in a row with
    // nothing else between them (a busy wait), gives the CPU back through Clock::idle().
    void poll_input();
    // Anything else the program does: ends a run of polls.
    void activity() { polls_in_a_row_ = 0; }
    // A DOS file call, an XMS move: work, and a point where a Ctrl-Break is taken
    // (but not one where the display is presented or recorded). Standard output held
    // back goes out first, but for a write to it.
    void file_call(bool standard_output = false);
    // One turn of a wait for a key: idle, then service.
    void wait_for_input();
    // The program waits: standard output held back goes out, and the CPU is given back
    // (Clock::idle).
    void idle();
    // A message of the machine's own ("pcrun: ...") on standard error, after the
    // program's standard output held back so far.
    [[gnu::format(printf, 2, 3)]] void note(const char* format, ...);
    // Polls in a row after which each further poll idles.
    static constexpr uint32_t kBusyPolls = 64;
    // Machine time of nothing but polls, with no input left to come, after which the
    // program is given an Esc.
    static constexpr uint64_t kStuckWaitUs = 30'000'000;

    // Ends the session: the display back to text, the terminal restored, recordings flushed.
    void shutdown();
    bool running() const { return running_; }  // not yet shut down

private:
    friend class VirtualPc;
    MachineConfig config_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Memory> memory_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<TextScreen> text_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<Video> video_;
    std::unique_ptr<Mouse> mouse_;
    std::unique_ptr<Xms> xms_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<Dos> dos_;
    std::unique_ptr<Sound> sound_;
    std::unique_ptr<Workers> workers_;
    std::vector<std::function<void()>> routines_;
    std::vector<InputEvent> script_;
    size_t next_event_ = 0;
    uint32_t polls_in_a_row_ = 0;
    uint64_t polls_since_us_ = 0;  // machine time when the current run of polls began
    uint64_t spin_until_us_ = 0;   // polls before this machine time do not idle
    bool running_ = true;
    void deliver_script();
    void refresh_ticks(bool reading);
    void set_bios_data();
    uint8_t* device_ptr(uint16_t seg, uint16_t off);      // far_ptr without the data area's refresh
    const uint8_t* peek_ptr(uint16_t seg, uint16_t off);  // brings the device up to date first
};

}  // namespace pc
