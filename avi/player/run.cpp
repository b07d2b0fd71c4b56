// Flicka's entry: one run of the player on the given machine.
#include "avi/context.h"
#include "avi/flicka.h"
#include "avi/player/player.h"

namespace flicka {

int run(int argc, char** argv, pc::Machine& machine) {
    pc::OutputAtEnd output_at_end(machine.dos());
    machine.dos().set_command_line(argc, argv);
    Context c(machine);
    try {
        int code = play_main(c);
        machine.dos().exit(uint8_t(code));
    } catch (const pc::ProgramExit& e) {
        return e.code;
    }
}

}  // namespace flicka
