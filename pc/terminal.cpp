#include "pc/terminal.h"
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>

namespace pc::terminal {

namespace {

// Process-wide by nature (see the header).
struct State {
    termios saved{};
    int fd = -1;
    volatile sig_atomic_t raw = 0;
    bool atexit_done = false;
    struct sigaction old_fatal[16] = {};
    bool hooked[16] = {};
    struct sigaction old_int{};
    int int_users = 0;  // machines alive that take SIGINT
};
State state;
std::atomic<int> sigint_pending{0};

// Every signal whose default action ends the process (SIGPIPE: output piped into a
// program that has quit).
constexpr int kFatal[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,
                          SIGILL,  SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};
constexpr size_t kFatalCount = sizeof kFatal / sizeof kFatal[0];
static_assert(kFatalCount <= 16);

void restore_now() {
    if (state.raw) {
        tcsetattr(state.fd, TCSANOW, &state.saved);
        state.raw = 0;
    }
}

void on_fatal(int sig) {
    restore_now();
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_sigint(int) {
    if (sigint_pending.load() > 0) {  // not taken since the last one: the program is not listening
        restore_now();
        signal(SIGINT, SIG_DFL);
        raise(SIGINT);
        return;
    }
    sigint_pending.store(1);
}

}  // namespace

bool enter_raw(int fd) {
    if (state.raw) return true;
    termios t{};
    if (!isatty(fd) || tcgetattr(fd, &t) != 0) return false;
    // A terminal already raw belongs to someone else's run (tests side by side on one
    // terminal): leave it as it is rather than save a raw mode to put back later.
    if (!(t.c_lflag & ICANON)) return true;
    state.saved = t;
    state.fd = fd;
    t.c_lflag &= tcflag_t(~(ICANON | ECHO));
    t.c_cc[VINTR] = _POSIX_VDISABLE;  // Ctrl-C is a key; Ctrl-\ still quits the host way
    t.c_cc[VSUSP] = _POSIX_VDISABLE;  // no stop with the terminal left raw
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (!state.atexit_done) {
        std::atexit(restore_now);
        state.atexit_done = true;
    }
    struct sigaction sa{};
    sa.sa_handler = on_fatal;
    sigemptyset(&sa.sa_mask);
    // Only where the host's default action stands: a signal the process ignores or
    // handles itself stays as it is.
    for (size_t i = 0; i < kFatalCount; ++i) {
        state.hooked[i] = false;
        if (sigaction(kFatal[i], nullptr, &state.old_fatal[i]) != 0 || state.old_fatal[i].sa_handler != SIG_DFL)
            continue;
        state.hooked[i] = sigaction(kFatal[i], &sa, nullptr) == 0;
    }
    if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
    state.raw = 1;
    return true;
}

void restore() {
    if (!state.raw) return;
    restore_now();
    for (size_t i = 0; i < kFatalCount; ++i)
        if (state.hooked[i]) sigaction(kFatal[i], &state.old_fatal[i], nullptr);
}

bool raw_active() { return state.raw != 0; }

void install_sigint() {
    if (state.int_users++ > 0) return;
    struct sigaction sa{};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &state.old_int);
    sigint_pending.store(0);
}

void remove_sigint() {
    if (state.int_users == 0 || --state.int_users > 0) return;
    sigaction(SIGINT, &state.old_int, nullptr);
}

bool take_sigint() { return sigint_pending.exchange(0) > 0; }

}  // namespace pc::terminal
