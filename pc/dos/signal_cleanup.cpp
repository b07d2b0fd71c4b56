#include "pc/dos/signal_cleanup.h"
#include <limits.h>
#include <pthread.h>
#include <unistd.h>
#include <cstring>
#include "pc/terminal.h"

namespace pc::signal_cleanup {

namespace {

// The signals from outside whose default action ends the process, but for SIGINT
// (Ctrl-Break, the program's own to handle) and the two no handler can take.
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT};
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kSlots = 8;

struct Slot {
    volatile sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
};
Slot slots[kSlots];
struct sigaction before[kSignalCount];

void on_signal(int sig) {
    for (Slot& s : slots)
        if (s.used) unlink(s.path);
    // The process ends the way it would have without this handler: the terminal put back,
    // then the disposition found here (the default, or whoever was there) takes the signal,
    // which waits until this handler returns.
    terminal::restore();
    for (size_t i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig) sigaction(sig, &before[i], nullptr);
    raise(sig);
}

// Once in, the handlers stay: with nothing listed they do what the disposition before them
// did, and the terminal, which hooks only signals left at their default, finds them there.
void install() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction now {};
        // An ignored signal ends nothing: it stays ignored.
        if (sigaction(kSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN || now.sa_handler == on_signal)
            continue;
        before[i] = now;
        sigaction(kSignals[i], &sa, nullptr);
    }
}

}  // namespace

Hold::Hold() {
    sigset_t all;
    sigemptyset(&all);
    for (int sig : kSignals) sigaddset(&all, sig);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
}

Hold::~Hold() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

int add(const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    Hold hold;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].used) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].used = 1;
        install();
        return i;
    }
    return -1;
}

void remove(int slot) {
    if (slot < 0 || slot >= kSlots || !slots[slot].used) return;
    slots[slot].used = 0;
}

}  // namespace pc::signal_cleanup
