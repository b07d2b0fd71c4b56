#include "pc/terminal.h"
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace pc::terminal {

namespace {

// Process-wide by nature (see the header).
struct State {
    termios saved{};
    termios raw_mode{};  // what enter_raw set, put back after a stop
    int fd = -1;
    volatile sig_atomic_t raw = 0;
    bool atexit_done = false;
    struct sigaction old_fatal[16] = {};
    bool hooked[16] = {};
    struct sigaction old_int{};
    int int_users = 0;  // machines alive that take SIGINT
    struct sigaction old_stop[2] = {};  // SIGTSTP, SIGCONT
    bool stop_hooked[2] = {};
};
State state;
std::atomic<int> sigint_pending{0};
std::atomic<int64_t> last_sigint_ms{-1};  // monotonic time of the last SIGINT taken
constexpr int64_t kSecondSigintMs = 1000;
constexpr int kStopSignals[2] = {SIGTSTP, SIGCONT};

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

int64_t monotonic_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void on_sigint(int) {
    // Not yet taken since the last one, or the last one came less than a second ago and
    // the program is still running: it is not listening, and the host's way ends it.
    int64_t now = monotonic_ms(), last = last_sigint_ms.load();
    if (sigint_pending.load() > 0 || (last >= 0 && now - last < kSecondSigintMs)) {
        restore_now();
        signal(SIGINT, SIG_DFL);
        raise(SIGINT);
        return;
    }
    last_sigint_ms.store(now);
    sigint_pending.store(1);
}

// The terminal may be changed only while this process is in its foreground (or it is
// not this process's controlling terminal at all).
bool may_set_terminal() {
    pid_t foreground = tcgetpgrp(state.fd);
    return foreground <= 0 || foreground == getpgrp();
}

void raw_again() {
    if (state.raw && may_set_terminal()) tcsetattr(state.fd, TCSANOW, &state.raw_mode);
}

// A stop (kill -TSTP) leaves the shell the terminal as it was before the run; the run
// continues (fg, kill -CONT) in raw mode again.
void on_tstp(int) {
    int saved_errno = errno;
    if (state.raw && may_set_terminal()) tcsetattr(state.fd, TCSANOW, &state.saved);
    struct sigaction dfl{}, mine{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);  // stops here; a group without a shell to continue it is not stopped
    sigaction(SIGTSTP, &mine, nullptr);
    raw_again();
    errno = saved_errno;
}

void on_cont(int) {
    int saved_errno = errno;
    raw_again();
    errno = saved_errno;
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
    state.raw_mode = t;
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
    for (int i = 0; i < 2; ++i) {
        struct sigaction stop{};
        stop.sa_handler = i == 0 ? on_tstp : on_cont;
        sigemptyset(&stop.sa_mask);
        stop.sa_flags = SA_RESTART;
        state.stop_hooked[i] = false;
        if (sigaction(kStopSignals[i], nullptr, &state.old_stop[i]) != 0 || state.old_stop[i].sa_handler != SIG_DFL)
            continue;
        state.stop_hooked[i] = sigaction(kStopSignals[i], &stop, nullptr) == 0;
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
    for (int i = 0; i < 2; ++i)
        if (state.stop_hooked[i]) sigaction(kStopSignals[i], &state.old_stop[i], nullptr);
}

bool raw_active() { return state.raw != 0; }

void install_sigint() {
    if (state.int_users++ > 0) return;
    struct sigaction sa{};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &state.old_int);
    sigint_pending.store(0);
    last_sigint_ms.store(-1);
}

void remove_sigint() {
    if (state.int_users == 0 || --state.int_users > 0) return;
    sigaction(SIGINT, &state.old_int, nullptr);
}

bool take_sigint() { return sigint_pending.exchange(0) > 0; }

}  // namespace pc::terminal
