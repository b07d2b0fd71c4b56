// The machine's worker threads: every task of a batch runs once, batches follow each
// other, a task's exception reaches the caller, one thread is the caller's alone.
#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>
#include "pc/host/workers.h"
#include "pc/virtual_pc.h"

namespace {

TEST(Workers, EveryTaskOfEveryBatchRunsOnce) {
    for (int threads : {1, 2, 8}) {
        pc::Workers workers(threads);
        EXPECT_EQ(workers.count(), threads);
        for (size_t tasks : {0, 1, 3, 100}) {
            for (int batch = 0; batch < 20; ++batch) {
                // Batches of a cost run on as many threads as the pool chooses.
                for (double cost : {0.0, 1.0}) {
                    std::vector<std::atomic<int>> runs(tasks);
                    workers.run(tasks, [&](size_t i) { runs[i].fetch_add(1); }, cost);
                    for (size_t i = 0; i < tasks; ++i)
                        ASSERT_EQ(runs[i].load(), 1) << threads << " " << tasks << " " << i << " " << cost;
                }
            }
        }
    }
}

// A task keeps its thread from batch to batch (the data it works on stays in that
// core's cache); only the caller may stand in for a thread that has not woken yet.
TEST(Workers, EachTaskKeepsItsThreadOrIsTheCallers) {
    pc::Workers workers(4);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> first(8);
    for (int batch = 0; batch < 200; ++batch) {
        std::vector<std::thread::id> ran(8);
        workers.run(8, [&](size_t i) { ran[i] = std::this_thread::get_id(); });
        for (size_t i = 0; i < 8; ++i) {
            if (i % 4 == 0) {
                ASSERT_EQ(ran[i], caller) << i;
            }
            // A thread's tasks go together, to it or to the caller.
            ASSERT_EQ(ran[i], ran[i % 4]) << "tasks " << i << " and " << i % 4 << " were split";
            if (ran[i] == caller) continue;
            if (first[i] == std::thread::id()) first[i] = ran[i];
            ASSERT_EQ(ran[i], first[i]) << "task " << i << " moved to another thread in batch " << batch;
        }
    }
}

TEST(Workers, OneThreadIsTheCallers) {
    pc::Workers workers(1);
    const std::thread::id caller = std::this_thread::get_id();
    int others = 0;
    workers.run(10, [&](size_t) { others += std::this_thread::get_id() != caller; });
    EXPECT_EQ(others, 0);
}

TEST(Workers, TaskExceptionReachesTheCallerAfterTheBatch) {
    pc::Workers workers(4);
    std::atomic<int> ran{0};
    EXPECT_THROW(workers.run(50, [&](size_t i) {
        ran.fetch_add(1);
        if (i == 7) throw std::runtime_error("task 7");
    }), std::runtime_error);
    EXPECT_EQ(ran.load(), 50);
    // The next batch runs as usual.
    ran = 0;
    workers.run(5, [&](size_t) { ran.fetch_add(1); });
    EXPECT_EQ(ran.load(), 5);
}

TEST(Workers, MachineSettingGivesTheCount) {
    for (int threads : {3, 0}) {
        pc::MachineConfig config;
        config.headless = true;
        config.in_fd = -1;
        config.threads = threads;
        pc::VirtualPc machine(config);
        if (threads) EXPECT_EQ(machine.worker_count(), threads);
        else EXPECT_GE(machine.worker_count(), 1);
        machine.shutdown();
    }
}

}  // namespace

// A pool of every core starts its batches of a cost on one thread, and its caller may then
// do such work alone, timed as a batch; once batches have climbed to more threads it may
// not. A pool of a number given, or of one thread, never works alone.
TEST(Workers, WorkAloneWhileBatchesRunOnOneThread) {
    pc::Workers given(4), one(1);
    EXPECT_FALSE(given.start_alone());
    EXPECT_FALSE(one.start_alone());
    pc::Workers every(0);
    if (every.count() < 2) GTEST_SKIP() << "one core";
    EXPECT_TRUE(every.alone());
    // Timed as batches on one thread: the two of its first phase measured, the climb
    // tries more.
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(every.start_alone()) << k;
        every.alone_cost(1000);
    }
    EXPECT_FALSE(every.start_alone());
    EXPECT_FALSE(every.alone());
    std::atomic<int> ran{0};
    every.run(8, [&](size_t) { ++ran; }, 1000);
    EXPECT_EQ(ran, 8);
}
