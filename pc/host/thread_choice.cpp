#include "pc/host/thread_choice.h"
#include <algorithm>

namespace pc {

namespace {

// A number of threads is measured over a phase of batches, not batch by batch: a batch's
// time wavers with the host, and the threads of one batch, still spinning after it,
// slow the next down whatever number that one runs on. The phases on the best number
// are kPhase batches; one phase in kExplore, on a neighbouring number, is kLook batches:
// often enough to follow a host whose load changes within seconds, short enough that a
// number several times as slow costs a few percent. A number not yet measured has one
// phase of two batches, the first of which, waking its threads for the first time, is
// not counted: the climb to every core takes a few batches. That one batch's measure
// is provisional: the next phase on the number replaces it, and where it held back the
// climb (more threads measured slower than fewer), that number is looked at again once
// the best has had a phase of its own; a single slow batch there would otherwise keep
// the choice below it for hundreds of batches, until a look happened to fall on it.
constexpr int kPhase = 16, kLook = 8;
constexpr uint32_t kExplore = 12;
// Weight of the newest phase in a number's rate.
constexpr double kWeight = 0.5;
// Each halving of the threads must be this much faster (per unit) to be chosen.
constexpr double kFewer = 0.05;
// A phase on another number than the best ends once each batch it has counted, two at
// least, was this many times as slow as the best: a number that slow (threads waiting
// for cores the host has given to others) is not taken on a closer look, and each batch
// of it costs. One slow batch alone (the host held a thread up once) does not end it.
constexpr double kGiveUp = 2.0;
// A phase's rate leaves out its slowest batch, where it counted this many: one batch the
// host held up would otherwise keep a number from being chosen for hundreds of batches,
// until a look happened to fall on it again.
constexpr int kTrimFrom = 4;

}  // namespace

ThreadChoice::ThreadChoice(int threads) {
    for (int n = std::max(1, threads);; n /= 2) {
        levels_.push_back(n);
        if (n == 1) break;
    }
    rates_.assign(levels_.size(), -1.0);
    samples_.assign(levels_.size(), kNone);
    // From one thread upwards: more threads are tried one step at a time, and kept only
    // where they pay.
    best_ = phase_ = levels_.size() - 1;
    left_ = 2;
    uncounted_ = 1;
}

void ThreadChoice::start_phase() {
    cost_ = seconds_ = 0;
    counted_ = uncounted_ = 0;
    // A neighbour not yet measured is tried at once, more threads first: from one thread
    // the choice climbs to every core within a few batches where that pays.
    for (size_t n : {best_ - 1, best_ + 1}) {
        if (n < levels_.size() && samples_[n] == kNone) {
            phase_ = n, left_ = 2, uncounted_ = 1;
            return;
        }
    }
    if (phase_ == best_ && best_ > 0 && samples_[best_ - 1] == kProvisional) {
        phase_ = best_ - 1, left_ = kLook, uncounted_ = 1;
        return;
    }
    // A fixed sequence of draws, so that the looks elsewhere do not fall on the same
    // kind of picture of a regular group every time.
    random_ = random_ * 1664525u + 1013904223u;
    if (levels_.size() == 1 || (random_ >> 16) % kExplore != 0) {
        phase_ = best_, left_ = kPhase;
        return;
    }
    // A neighbour: the next number up or down (a number far from the best costs the
    // most to try).
    phase_ = best_ == 0 ? 1 : best_ + 1 == levels_.size() ? best_ - 1 : (random_ >> 8) & 1 ? best_ + 1 : best_ - 1;
    left_ = kLook;
    // Its threads have slept since the last look: the first batch wakes them.
    uncounted_ = 1;
}

void ThreadChoice::record(int threads, double cost, double seconds) {
    if (cost <= 0 || seconds < 0 || threads != levels_[phase_]) return;
    if (uncounted_ > 0) {
        --uncounted_;
    } else {
        cost_ += cost;
        seconds_ += seconds;
        const double r = seconds / cost;
        if (counted_ == 0 || r > slowest_ / slowest_cost_) slowest_ = seconds, slowest_cost_ = cost;
        fastest_ = counted_ == 0 ? r : std::min(fastest_, r);
        ++counted_;
    }
    const bool hopeless = phase_ != best_ && counted_ >= 2 && rates_[best_] >= 0 && fastest_ > kGiveUp * rates_[best_];
    if (--left_ > 0 && !hopeless) return;
    double& rate = rates_[phase_];
    const double sample =
        counted_ >= kTrimFrom ? (seconds_ - slowest_) / (cost_ - slowest_cost_) : seconds_ / cost_;
    rate = samples_[phase_] != kMeasured ? sample : rate + kWeight * (sample - rate);
    samples_[phase_] = samples_[phase_] == kNone ? kProvisional : kMeasured;
    // Fewer threads are taken only where they are clearly faster: neighbours that do
    // about as well differ by less than a phase's rate wavers.
    auto weighed = [&](size_t i) { return rates_[i] * (1.0 + kFewer * double(i)); };
    for (size_t i = 0; i < levels_.size(); ++i)
        if (rates_[i] >= 0 && (rates_[best_] < 0 || weighed(i) < weighed(best_))) best_ = i;
    start_phase();
}

}  // namespace pc
