// Runs one of the programs in-process on a virtual PC configured from the command line.
#include <cstdio>
#include <strings.h>
#include <cstring>
#include <exception>
#include <string>
#include "avi/flicka.h"
#include "mpeg/torvo.h"
#include "remark/remarq.h"
#include "tools/pcrun/options.h"
#include "pc/virtual_pc.h"

namespace {

struct Program { const char* name; int (*run)(int, char**, pc::Machine&); const char* title; };
constexpr Program kPrograms[] = {
    {"torvo", torvo::run, "TORVO"}, {"flicka", flicka::run, "Flicka"}, {"remarq", remarq::run, "REMARQ"}};

const char kUsage[] = "usage: pcrun [machine options] -- torvo|flicka|remarq [args...]\n";
const char kWindowKeys[] =
    "window keys (taken by the window, never passed to the program):\n"
    "  Alt+Enter, F11            fullscreen on and off (the picture stays 4:3, black bars around it)\n"
    "  Ctrl+F5                   write the screen as shown to PROGRAM_NNNN.png in the current directory\n";

// Ignores case but needs the whole name: "TORVO" matches, "torvo.exe" gives nullptr.
const Program* find_program(const char* name) {
    for (const Program& p : kPrograms)
        if (strcasecmp(p.name, name) == 0) return &p;
    return nullptr;
}

}  // namespace

// Exit codes: 0 after help, 2 for a bad command line, 70 when an exception stops the run,
// otherwise the program's own code. Help is recognised only as the first argument.
int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("%s\nmachine options:\n%s\n%s", kUsage, pcrun::options_help().c_str(), kWindowKeys);
        return 0;
    }
    pc::MachineConfig config;
    int next = 1;
    std::string error;
    if (!pcrun::parse_options(argc, argv, 1, config, next, error)) {
        std::fprintf(stderr, "pcrun: %s\n", error.c_str());
        return 2;
    }
    // The options used up every word, as in "pcrun --headless", so argv[next] names no program.
    if (next >= argc) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const Program* program = find_program(argv[next]);
    if (!program) {
        std::fprintf(stderr, "pcrun: unknown program %s (torvo, flicka or remarq)\n", argv[next]);
        return 2;
    }
    try {
        // Set before the machine is constructed, because the constructor is given the config.
        config.program = program->title;
        pc::VirtualPc machine(config);
        // The program's name becomes its argv[0]: with "pcrun --headless -- torvo a.mpg", next is
        // 3 and the program gets two words, "torvo" and "a.mpg".
        machine.dos().set_command_line(argc - next, argv + next);  // each program may set it again
        int code;
        // ProgramExit is caught in here, while the machine still exists, so that such an ending
        // reaches shutdown() just as a normal return does. Other exceptions skip shutdown() and go
        // to the outer handlers.
        try {
            code = program->run(argc - next, argv + next, machine);
        } catch (const pc::ProgramExit& e) {
            code = e.code;  // ended by DOS itself (a Ctrl-C with no handler)
        }
        machine.shutdown();
        return code;
    } catch (const std::exception& e) {  // the machine's destructor has put the terminal back
        std::fprintf(stderr, "pcrun: %s stopped: %s\n", program->name, e.what());
        return 70;
    } catch (...) {
        std::fprintf(stderr, "pcrun: %s stopped by an unknown exception\n", program->name);
        return 70;
    }
}
