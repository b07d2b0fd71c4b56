// How many of the worker threads a batch uses. A shared host gives a process more cores
// at one time than at another, and a thread that waits for a core holds up its whole
// batch: more threads than the host runs at once are slower than fewer, slower even than
// the caller alone. So the number is the one whose time per unit of work has been the
// least over the last batches (fewer threads only where clearly less: a batch's time
// wavers), and now and then a batch runs on another number, so that the choice follows
// the host.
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
    int next();
    // The number the batches run on now, with no look elsewhere.
    int current() const { return levels_[best_]; }
    // What a batch on `threads` of them took: `seconds` for `cost` units of work (from
    // its start to the next batch's, the caller's own work between them included: the
    // threads waiting for a core slow that down too).
    void record(int threads, double cost, double seconds);

private:
    std::vector<int> levels_;    // the numbers tried: all, then halves down to 1
    std::vector<double> rates_;  // seconds per unit of work at each; < 0 until measured
    std::vector<int> samples_;   // batches measured at each, counted up to 2
    std::size_t best_ = 0;
    uint32_t random_ = 1;
};

}  // namespace pc
