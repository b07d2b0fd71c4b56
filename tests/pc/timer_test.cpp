#include <gtest/gtest.h>
#include <unistd.h>
#include "pc/clock.h"
#include "pc/virtual_pc.h"
#include "pc/timer.h"
#include "pc_test_util.h"

namespace {

// What a program does to read counter 0: latch, then low and high byte.
uint16_t latch(pc::VirtualPc& m) {
    m.out8(0x43, 0x00);
    uint8_t lo = m.in8(0x40);
    uint8_t hi = m.in8(0x40);
    return uint16_t(hi << 8 | lo);
}

void program(pc::VirtualPc& m, uint8_t control) {
    m.out8(0x43, control);
    m.out8(0x40, 0);
    m.out8(0x40, 0);
}

TEST(Timer, LatchedCountFallsAtTheChipRateUnderTheVirtualClock) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    program(m, 0x34);  // mode 2, count 65536
    EXPECT_EQ(m.timer().mode(), 2);
    struct Case { uint64_t advance_us; };
    auto clocks = [](uint64_t us) { return us * pc::Timer::kHz / 1000000; };
    for (Case c : {Case{1000}, Case{20000}, Case{54000}}) {
        // A latch is a reading of the clock: it samples one step after the time before it.
        uint64_t t0 = m.clock().peek_us() + pc::Clock::kReadStepUs;
        uint16_t c0 = latch(m);
        m.clock().advance(c.advance_us);
        uint64_t t1 = m.clock().peek_us() + pc::Clock::kReadStepUs;
        uint16_t c1 = latch(m);
        EXPECT_EQ(uint16_t(c0 - c1), uint16_t(clocks(t1) - clocks(t0))) << c.advance_us;
        EXPECT_NEAR(double(uint16_t(c0 - c1)), double(c.advance_us) * 1.193182, 40.0) << c.advance_us;
    }
}

TEST(Timer, LatchHoldsUntilRead) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    program(m, 0x34);
    m.out8(0x43, 0x00);
    uint8_t lo = m.in8(0x40);
    m.clock().advance(5000);
    m.out8(0x43, 0x00);  // ignored: the first latch is half read
    uint8_t hi = m.in8(0x40);
    m.clock().advance(5000);
    uint16_t after = latch(m);
    uint16_t held = uint16_t(hi << 8 | lo);
    EXPECT_GT(uint16_t(held - after), 10000);  // the 10 ms since the first latch show only now
}

TEST(Timer, SquareWaveCountsByTwos) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    program(m, 0x36);  // mode 3, the BIOS's own
    EXPECT_EQ(m.timer().mode(), 3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(latch(m) % 2, 0);
}

TEST(Timer, TickCountAdvancesWhenTheCounterWraps) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    program(m, 0x34);
    // The read_timer stamp: ticks in the high byte, the counter's elapsed high byte in the low.
    auto stamp = [&m] {
        uint16_t c = latch(m);
        uint16_t ticks = m.peek16(0x40, 0x6C);
        return uint16_t((ticks & 0xFF) << 8 | ((65536 - c) >> 8 & 0xFF));
    };
    uint16_t previous = stamp();
    for (int i = 0; i < 4000; ++i) {  // ~4 ticks of 54.9 ms in steps of 50 us
        m.clock().advance(50);
        m.activity();  // keep each step small: no busy-wait idling between them
        uint16_t now = stamp();
        EXPECT_LT(uint16_t(now - previous), 8) << "stamp went back or jumped at step " << i;
        previous = now;
    }
    EXPECT_GE(m.peek16(0x40, 0x6C), 3);
}

}  // namespace

namespace {

// A wait loop on the timer (or the keyboard) must hand the CPU back on a real clock.
TEST(BusyWait, PollsInARowIdleAndWorkBetweenThemDoesNot) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config(false));
    struct Step { const char* name; void (*poll)(pc::VirtualPc&); };
    const Step polls[] = {
        {"timer", [](pc::VirtualPc& mm) { latch(mm); }},
        {"ticks", [](pc::VirtualPc& mm) { mm.peek16(0x40, 0x6C); }},
        {"keyboard", [](pc::VirtualPc& mm) { mm.peek16(0x40, 0x1A); }},
        {"int16", [](pc::VirtualPc& mm) { pc::Regs r; r.ah = 1; mm.int16(r); }},
    };
    for (const Step& p : polls) {
        m.activity();
        uint64_t before = m.clock().idles();
        for (int i = 0; i < 200; ++i) p.poll(m);
        EXPECT_GE(m.clock().idles() - before, 100u) << p.name;
        m.activity();
        before = m.clock().idles();
        for (int i = 0; i < 200; ++i) {
            p.poll(m);
            m.far_ptr(0x0400, 0)[0] = 1;  // work between the polls
        }
        EXPECT_EQ(m.clock().idles() - before, 0u) << p.name;
    }
}

// A reading of the clock is one poll however many accesses it takes, so a wait on the
// timer sleeps once per reading and sees the time it waits for without lateness.
TEST(BusyWait, EachReadingOfTheClockIsOnePoll) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    struct Reading { const char* name; void (*read)(pc::VirtualPc&); };
    const Reading readings[] = {
        {"tick count", [](pc::VirtualPc& mm) { mm.peek16(0x40, 0x6C); }},
        {"live count", [](pc::VirtualPc& mm) { mm.in8(0x40); }},
        {"latched count and tick count", [](pc::VirtualPc& mm) { latch(mm); mm.peek16(0x40, 0x6C); }},
        {"latched count", [](pc::VirtualPc& mm) { latch(mm); }},
    };
    constexpr uint64_t kReadings = 200;
    for (const Reading& r : readings) {
        m.activity();
        uint64_t before = m.clock().idles();
        for (uint64_t i = 0; i < kReadings; ++i) r.read(m);
        EXPECT_EQ(m.clock().idles() - before, kReadings - pc::VirtualPc::kBusyPolls) << r.name;
    }
}

// A wait that says when its moment comes sleeps towards it in a few rests, then polls
// without idling up to kSpinUs past it, so that the moment is seen as it comes.
TEST(BusyWait, AnExpectedMomentIsRestedTowardsThenPolledWithoutIdling) {
    using pc::VirtualPc;
    struct Case {
        const char* name;
        bool virtual_clock;
        uint64_t expect_us;   // told to the machine before the polls
        uint64_t later_us;    // slept on the host after it, before the polls
        uint64_t rests;       // idles the telling took
        bool polls_idle;      // the polls after it idle as a busy wait's do
    };
    const Case cases[] = {
        {"far off: one rest, then spinning", false, 1'000'000, 0, 1, false},
        {"within kSpinUs: no rest", false, VirtualPc::kSpinUs, 0, 0, false},
        {"passed more than kSpinUs ago", false, 0, 2 * VirtualPc::kSpinUs, 0, true},
        {"on a virtual clock: nothing", true, 1'000'000, 0, 0, true},
    };
    for (const Case& c : cases) {
        pc_test::Captured cap;
        VirtualPc m(cap.config(c.virtual_clock));
        const uint64_t t0 = m.clock().peek_us(), before = m.clock().idles();
        m.expect_in_us(c.expect_us);
        EXPECT_EQ(m.clock().idles() - before, c.rests) << c.name;
        if (c.virtual_clock) {
            EXPECT_EQ(m.clock().peek_us(), t0) << c.name;
        }
        if (c.later_us) usleep(useconds_t(c.later_us));
        const uint64_t polled = m.clock().idles();
        for (int i = 0; i < 200; ++i) latch(m);
        if (c.polls_idle) {
            EXPECT_GE(m.clock().idles() - polled, 100u) << c.name;
        } else {
            EXPECT_EQ(m.clock().idles() - polled, 0u) << c.name;
        }
    }
}

// The machine's own timed wait rests in pieces of kRestUs, not a sleep per reading.
TEST(BusyWait, ATimedWaitRestsInFewPieces) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config(false));
    constexpr uint64_t kWaitUs = 20000;
    const uint64_t before = m.clock().idles(), now = m.now_us();
    EXPECT_GE(m.wait_until_us(now + kWaitUs, now), now + kWaitUs);
    EXPECT_LE(m.clock().idles() - before, kWaitUs / pc::VirtualPc::kRestUs + 2);
}

}  // namespace

namespace {

TEST(Timer, SingleByteAccessModes) {
    pc_test::Captured cap;
    pc::VirtualPc m(cap.config());
    m.out8(0x43, 0x14);  // low byte only, mode 2
    m.out8(0x40, 100);   // count 100: wraps every 100 clocks
    EXPECT_EQ(m.timer().reload(), 100u);
    for (int i = 0; i < 20; ++i) {
        m.out8(0x43, 0x00);
        uint8_t v = m.in8(0x40);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 100);
    }
    m.out8(0x43, 0x24);  // high byte only
    m.out8(0x40, 0x80);  // count 8000h
    EXPECT_EQ(m.timer().reload(), 0x8000u);
    m.out8(0x43, 0x00);
    EXPECT_LE(m.in8(0x40), 0x80);  // one read gives the high byte
}

}  // namespace
