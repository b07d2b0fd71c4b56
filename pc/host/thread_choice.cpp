#include "pc/host/thread_choice.h"
#include <algorithm>

namespace pc {

namespace {

// One batch in about kExplore, drawn at random, runs on a neighbouring number of
// threads: often enough to follow a host whose load changes within seconds, rare enough
// that a number several times as slow costs a few percent.
constexpr uint32_t kExplore = 32;
// Weight of the newest batch in a number's rate: a few batches of one kind (I, P or B
// pictures), or one that waited for a core, must not decide alone.
constexpr double kWeight = 0.2;
// Each halving of the threads must be this much faster (per unit) to be chosen.
constexpr double kFewer = 0.1;

}  // namespace

ThreadChoice::ThreadChoice(int threads) {
    for (int n = std::max(1, threads);; n /= 2) {
        levels_.push_back(n);
        if (n == 1) break;
    }
    rates_.assign(levels_.size(), -1.0);
    samples_.assign(levels_.size(), 0);
    // From one thread upwards: more threads are tried one step at a time, and kept only
    // where they pay.
    best_ = levels_.size() - 1;
}

int ThreadChoice::next() {
    // A neighbour not yet measured is tried at once, more threads first: from one thread
    // the choice climbs to every core within a few batches where that pays.
    if (best_ > 0 && samples_[best_ - 1] < 2) return levels_[best_ - 1];
    if (best_ + 1 < levels_.size() && samples_[best_ + 1] < 2) return levels_[best_ + 1];
    // A fixed sequence of draws, so that the looks elsewhere do not fall on the same
    // kind of picture of a regular group every time.
    random_ = random_ * 1664525u + 1013904223u;
    if (levels_.size() == 1 || (random_ >> 16) % kExplore != 0) return levels_[best_];
    // A neighbour: the next number up or down (a number far from the best costs the
    // most to try).
    size_t other = best_ == 0 ? 1 : best_ + 1 == levels_.size() ? best_ - 1 : (random_ >> 8) & 1 ? best_ + 1 : best_ - 1;
    return levels_[other];
}

void ThreadChoice::record(int threads, double cost, double seconds) {
    if (cost <= 0 || seconds < 0) return;
    const auto at = std::find(levels_.begin(), levels_.end(), threads);
    if (at == levels_.end()) return;
    const size_t level = size_t(at - levels_.begin());
    double& rate = rates_[level];
    const double sample = seconds / cost;
    // A number's first batch also wakes its threads for the first time: the second one
    // replaces it.
    rate = samples_[level] < 2 ? sample : rate + kWeight * (sample - rate);
    if (samples_[level] < 2) ++samples_[level];
    // Fewer threads are taken only where they are clearly faster: the rates of a batch
    // waver by more than the few percent between neighbours that do as well.
    auto weighed = [&](size_t i) { return rates_[i] * (1.0 + kFewer * double(i)); };
    for (size_t i = 0; i < levels_.size(); ++i)
        if (rates_[i] >= 0 && (rates_[best_] < 0 || weighed(i) < weighed(best_))) best_ = i;
}

}  // namespace pc
