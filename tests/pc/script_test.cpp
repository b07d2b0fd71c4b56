/*
 * Feeds timed input scripts to pc::parse_script and checks the event list or error text it gives
 * back. A good script must give events in time order, whatever order its entries are written in. A
 * bad one must return false with a message. Fixed scripts pin exact results, and generated texts
 * then check the same contract on arbitrary bytes.
 */
#include <gtest/gtest.h>
#include "pc/script.h"

namespace {

TEST(KeyScript, ParsesTimesKeysAndMouse) {
    std::vector<pc::InputEvent> ev;
    std::string error;
    ASSERT_TRUE(pc::parse_script("2.5s:esc,0.5s:space,1:S,200ms:7,3s:left-click,3s:right-click,4s:ctrl-c,5s:ctrl-break,6s:enter",
                                 ev, error)) << error;
    ASSERT_EQ(ev.size(), 9u);
    struct Want { uint64_t us; pc::InputEvent::Kind kind; uint16_t key; int button; };
    // Sorted by time, not in script order: 200ms:7 is written fourth but comes first, at 200000
    // us. The two clicks share 3 s and keep their written order, left (0) before right (1).
    const Want want[] = {
        {200000, pc::InputEvent::kKey, 0x0837, 0},  {500000, pc::InputEvent::kKey, 0x3920, 0},
        {1000000, pc::InputEvent::kKey, 0x1F53, 0}, {2500000, pc::InputEvent::kKey, 0x011B, 0},
        {3000000, pc::InputEvent::kMouse, 0, 0},    {3000000, pc::InputEvent::kMouse, 0, 1},
        {4000000, pc::InputEvent::kKey, 0x2E03, 0}, {5000000, pc::InputEvent::kCtrlBreak, 0, 0},
        {6000000, pc::InputEvent::kKey, 0x1C0D, 0},
    };
    for (size_t i = 0; i < ev.size(); ++i) {
        EXPECT_EQ(ev[i].time_us, want[i].us) << i;
        EXPECT_EQ(ev[i].kind, want[i].kind) << i;
        if (ev[i].kind == pc::InputEvent::kKey) { EXPECT_EQ(ev[i].key, want[i].key) << i; }
        if (ev[i].kind == pc::InputEvent::kMouse) { EXPECT_EQ(ev[i].button, want[i].button) << i; }
    }
}

TEST(KeyScript, EmptyScriptHasNoEvents) {
    std::vector<pc::InputEvent> ev;
    std::string error;
    EXPECT_TRUE(pc::parse_script("", ev, error));
    EXPECT_TRUE(ev.empty());
}

TEST(KeyScript, FaultsAreReported) {
    // A comma must be followed by an entry, so "1s:esc," fails although a wholly empty script is
    // accepted.
    for (const char* bad : {"space", "1s:", "1s:bogus", "xs:esc", "-1s:esc", "1s:esc,", "1s:esc,,2s:a"}) {
        std::vector<pc::InputEvent> ev;
        std::string error;
        EXPECT_FALSE(pc::parse_script(bad, ev, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace

namespace {

TEST(KeyScript, ArbitraryTextNeverBreaksTheParser) {
    uint32_t seed = 12345;
    const std::string alphabet = "0123456789.,:smSMesc-lftrightclickbreakpace \x01\xff";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // The fixed seed repeats the same texts on every run. The shift drops the low bits, which
        // cycle quickly in a generator modulo 2^32.
        auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
        size_t n = next() % 40;
        for (size_t i = 0; i < n; ++i) text += alphabet[next() % alphabet.size()];
        std::vector<pc::InputEvent> ev;
        std::string error;
        if (pc::parse_script(text, ev, error)) {
            for (size_t i = 1; i < ev.size(); ++i) EXPECT_LE(ev[i - 1].time_us, ev[i].time_us) << text;
        } else {
            EXPECT_FALSE(error.empty()) << text;
        }
    }
}

}  // namespace
