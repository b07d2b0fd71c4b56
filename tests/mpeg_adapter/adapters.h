// The adapters by name, for the tests of the adapter layer.
#pragma once
#include <string>
#include "mpeg/adapter/adapter.h"
#include "tests/support/captured_output.h"

namespace torvo_test {

using torvo::Adapter;

// Every -s choice, in the order of its number.
constexpr Adapter kAdapters[] = {
    Adapter::vga,      Adapter::vesa,    Adapter::et4000,         Adapter::et3000, Adapter::video7,
    Adapter::paradise, Adapter::trident, Adapter::chips_and_tech, Adapter::ati,    Adapter::orchid,
    Adapter::oaktech,
};
// The nine SVGA chipsets, whose modes are set by their own INT 10h call.
constexpr Adapter kChipsets[] = {
    Adapter::et4000,         Adapter::et3000, Adapter::video7, Adapter::paradise, Adapter::trident,
    Adapter::chips_and_tech, Adapter::ati,    Adapter::orchid, Adapter::oaktech,
};

// A machine with no window and a virtual clock.
using test_support::headless;

inline std::string name(Adapter a) { return torvo::adapter_driver(a).label; }

}  // namespace torvo_test
