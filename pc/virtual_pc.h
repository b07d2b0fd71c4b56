// The virtual PC: every device the programs reach, built from a MachineConfig. The
// programs hold it as a Machine; pc/ itself, pcrun and the tests reach its devices and
// its bookkeeping here.
#pragma once
#include "pc/machine.h"

namespace pc {

class VirtualPc final : public Machine {
public:
    explicit VirtualPc(const MachineConfig& config = {});
    ~VirtualPc();

    using Machine::config;

    using Machine::clock;
    using Machine::memory;
    using Machine::keyboard;
    using Machine::text;
    using Machine::timer;
    using Machine::video;
    using Machine::mouse;
    using Machine::xms;
    using Machine::host;
    using Machine::sound;

    using Machine::poll_input;
    using Machine::activity;
    using Machine::file_call;
    using Machine::wait_for_input;
    using Machine::idle;
    using Machine::note;
    using Machine::kBusyPolls;
    using Machine::kStuckWaitUs;

    using Machine::shutdown;
    using Machine::running;
};

}  // namespace pc
