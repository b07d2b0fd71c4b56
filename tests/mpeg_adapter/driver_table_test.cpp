#include <gtest/gtest.h>
#include <cctype>
#include <string>
#include "pc/virtual_pc.h"
#include "mpeg/player/options.h"
#include "pc/video/video.h"
#include "tests/mpeg_adapter/adapters.h"

namespace {

using torvo::Adapter;
using torvo_test::headless;
using torvo_test::kAdapters;

// Each entry is its adapter's, under the label the usage text gives its number.
TEST(AdapterDriver, EntriesMatchTheNumbersOfTheUsageText) {
    const std::string usage = torvo::kUsage;
    for (Adapter a : kAdapters) {
        const torvo::AdapterDriver& driver = torvo::adapter_driver(a);
        EXPECT_EQ(driver.adapter, a);
        // "n=LABEL", then blanks or the line's end.
        const std::string entry = std::to_string(int(a)) + "=" + driver.label;
        size_t at = usage.find(" " + entry);
        ASSERT_NE(at, std::string::npos) << entry;
        EXPECT_TRUE(std::isspace(static_cast<unsigned char>(usage[at + 1 + entry.size()]))) << entry;
    }
    EXPECT_EQ(torvo::adapter_driver(Adapter::none).adapter, Adapter::none);
}

// Each bank routine moves the window where its chipset shows bank n: a byte written at
// the window's start lands at n x the bank step. Without a bank sequence (VGA in 256
// colours, no adapter) it stays at the start.
TEST(AdapterDriver, BankRoutineMovesTheWindowOfItsChipset) {
    for (Adapter a : kAdapters) {
        SCOPED_TRACE(torvo_test::name(a));
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = a;
        torvo::set_graphics_mode(c, 640, 480);
        const torvo::AdapterDriver& driver = torvo::adapter_driver(a);
        uint32_t step = uint32_t(c.adapter.display_mode.WinGranularity) * 1024;
        EXPECT_EQ(driver.granularity_kb, a == Adapter::paradise ? 4 : 64);
        for (uint16_t bank : {1, 6, 2, 5}) {  // each bank bit set and cleared
            driver.set_bank(c, bank);
            uint8_t value = uint8_t(0x10 + bank);
            *m.far_ptr(c.adapter.window_segment, 0) = value;
            uint32_t at = a == Adapter::vga ? 0 : bank * step;
            EXPECT_EQ(m.video().memory()[at], value) << "bank " << bank;
        }
    }
    for (bool true_colour : {false, true}) {
        pc::VirtualPc m(headless());
        torvo::Context c(m);
        c.settings.adapter = Adapter::vga;
        c.settings.true_colour = true_colour;
        torvo::set_graphics_mode(c, 320, 200);
        // VGA in true colour is a VESA mode, whose banks move through the VESA BIOS.
        torvo::adapter_driver(Adapter::vga).set_bank(c, 1);
        *m.far_ptr(c.adapter.window_segment, 0) = 0x66;
        EXPECT_EQ(m.video().memory()[true_colour ? 65536 : 0], 0x66) << true_colour;
        torvo::adapter_driver(Adapter::none).set_bank(c, 0);
        *m.far_ptr(c.adapter.window_segment, 0) = 0x77;
        EXPECT_EQ(m.video().memory()[true_colour ? 65536 : 0], 0x77) << true_colour;
    }
}

}  // namespace
