// The choice of threads on model hosts: it settles where a batch is fastest per unit of
// work, and moves when the host changes.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <map>
#include "pc/host/thread_choice.h"

namespace {

// Seconds per unit of work on `threads` threads, on a model host.
using Host = std::function<double(int threads)>;

// Runs `batches` batches of cost 1 to 3 (pictures differ) and returns how often each
// number of threads ran the last `counted` of them.
std::map<int, int> settle(pc::ThreadChoice& choice, const Host& host, int batches, int counted) {
    std::map<int, int> used;
    for (int b = 0; b < batches; ++b) {
        const int threads = choice.next();
        const double cost = 1 + b % 3;
        choice.record(threads, cost, cost * host(threads));
        if (b >= batches - counted) ++used[threads];
    }
    return used;
}

TEST(ThreadChoice, SettlesOnTheFastestNumber) {
    struct Case {
        const char* host;
        Host rate;
        int best;
    };
    const Case cases[] = {
        {"every thread pays", [](int n) { return 1.0 / n; }, 16},
        {"threads wait for cores", [](int n) { return double(n); }, 1},
        {"four cores free", [](int n) { return 1.0 + std::abs(std::log2(double(n)) - 2.0); }, 4},
    };
    for (const Case& c : cases) {
        pc::ThreadChoice choice(16);
        auto used = settle(choice, c.rate, 3000, 1000);
        EXPECT_GE(used[c.best], 900) << c.host;
    }
}

// A shared host: each batch waits for cores a while of its own (up to 30% more), and
// one in twenty as long again, so that a number of threads somewhat slower on the whole
// is faster now and then. The choice stays on the faster.
TEST(ThreadChoice, HoldsToTheFasterThroughNoise) {
    uint32_t draw = 1;
    auto uniform = [&] {
        draw = draw * 1664525u + 1013904223u;
        return double(draw >> 8) / double(1u << 24);
    };
    auto noisy = [&](int n) {
        const double wait = 1.0 + 0.3 * uniform();
        return (n == 16 ? 0.85 : n == 8 ? 1.0 : 2.0) * (wait + (uniform() < 0.05 ? 1.0 : 0.0));
    };
    pc::ThreadChoice choice(16);
    auto used = settle(choice, noisy, 3000, 1000);
    EXPECT_GE(used[16], 900);
}

// A busy host on which the threads of a batch on more than one, still waiting for their
// next share, hold up the batch after it, whatever number that one runs on: batch by
// batch, one thread looks the slower, though a run on it is the faster.
TEST(ThreadChoice, CountsWhatABatchLeavesToTheNext) {
    int before = 1;
    auto spilling = [&](int n) {
        const double rate = (n == 1 ? 1.0 : 0.85) + (before > 1 ? 0.5 : 0.0);
        before = n;
        return rate;
    };
    pc::ThreadChoice choice(16);
    auto used = settle(choice, spilling, 3000, 1000);
    EXPECT_GE(used[1], 900);
}

// The first batches on every core are slow (its threads wake for the first time), so
// the climb's one measured batch there is slower than on fewer threads, though every
// core is faster from then on: the choice is on it within a phase or two, not after
// hundreds of batches.
TEST(ThreadChoice, MeasuresAgainWhereTheClimbsOneBatchHeldItBack) {
    std::map<int, int> runs;
    auto waking = [&](int n) { return n == 16 ? (runs[n]++ < 2 ? 3.0 : 0.85) : 8.0 / n; };
    pc::ThreadChoice choice(16);
    auto used = settle(choice, waking, 300, 250);
    EXPECT_GE(used[16], 215);
}

// From one thread to every core in a few batches (a short clip must not spend itself
// climbing), and no higher where more threads do not pay.
TEST(ThreadChoice, ClimbsWithinAFewBatches) {
    pc::ThreadChoice choice(16);
    EXPECT_EQ(settle(choice, [](int n) { return 1.0 / n; }, 12, 1)[16], 1);
    pc::ThreadChoice busy(16);
    EXPECT_EQ(settle(busy, [](int n) { return double(n); }, 12, 1)[1], 1);
}

// A look at a number far slower than the best (its threads wait for cores the host gave
// to others) ends after the two batches that show it: the looks cost a few batches
// each, not a whole phase (72 of 2,000 batches went to it when they did).
TEST(ThreadChoice, EndsALookThatComesOutFarSlower) {
    pc::ThreadChoice choice(16);
    auto used = settle(choice, [](int n) { return n == 16 ? 5.0 : 1.0 / n; }, 3000, 2000);
    EXPECT_GE(used[8], 1900);
    EXPECT_LE(used[16], 30);
}

// Threads that have slept while the batches ran on fewer are slow for the first two
// batches back on every core, which is the fastest from then on: those two batches
// neither end a look at it nor keep the choice off it.
TEST(ThreadChoice, ASlowReturnToEveryCoreDoesNotKeepTheChoiceOff) {
    int last = 0, run = 0;
    auto waking = [&](int n) {
        run = n == last ? run + 1 : 1;
        last = n;
        return n == 16 ? (run <= 2 ? 3.0 : 0.85) : 8.0 / n;
    };
    pc::ThreadChoice choice(16);
    auto used = settle(choice, waking, 3000, 1000);
    EXPECT_GE(used[16], 900);
}

TEST(ThreadChoice, FollowsAHostThatGetsBusy) {
    pc::ThreadChoice choice(8);
    settle(choice, [](int n) { return 1.0 / n; }, 2000, 0);
    auto used = settle(choice, [](int n) { return double(n); }, 2000, 1000);
    EXPECT_GE(used[1], 900);
}

TEST(ThreadChoice, OneThreadIsTheOnlyChoiceOfOne) {
    pc::ThreadChoice choice(1);
    auto used = settle(choice, [](int n) { return 1.0 / n; }, 100, 100);
    EXPECT_EQ(used[1], 100);
}

}  // namespace
