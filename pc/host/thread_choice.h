// How many of the worker threads a batch uses. A shared host gives a process more cores
// at one time than at another, and a thread that waits for a core holds up its whole
// batch: more threads than the host runs at once are slower than fewer, slower even than
// the caller alone. So the number is the one whose time per unit of work has been the
// least over the last phases of batches (fewer threads only where clearly less: the
// time wavers), and now and then a phase runs on another number, so that the choice
// follows the host.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

class ThreadChoice {
public:
    // threads: the pool's, the caller included (at least 1).
    explicit ThreadChoice(int threads);
    // Threads for the next batch.
    int next() const { return levels_[phase_]; }
    // The number the batches run on now, with no look elsewhere.
    int current() const { return levels_[phase_]; }
    // What a batch on `threads` of them took: `seconds` for `cost` units of work (from
    // its start to the next batch's, the caller's own work between them included: the
    // threads waiting for a core slow that down too).
    void record(int threads, double cost, double seconds);

private:
    std::vector<int> levels_;    // the numbers tried: all, then halves down to 1
    std::vector<double> rates_;  // seconds per unit of work at each; < 0 until measured
    // How each number's rate was measured: not yet, by the climb's one batch, by a phase.
    enum Measure { kNone, kProvisional, kMeasured };
    std::vector<Measure> samples_;
    std::size_t best_ = 0;
    // The phase under way: its number's level, the batches left in it (the first
    // `uncounted_` of them not counted), and what the `counted_` recorded so far took:
    // in all, in its slowest batch, and per unit in its fastest.
    std::size_t phase_ = 0;
    int left_ = 0, uncounted_ = 0, counted_ = 0;
    double cost_ = 0, seconds_ = 0;
    double slowest_ = 0, slowest_cost_ = 1, fastest_ = 0;
    uint32_t random_ = 1;

    void start_phase();
};

}  // namespace pc
