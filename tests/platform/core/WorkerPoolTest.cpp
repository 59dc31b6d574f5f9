#include "platform/core/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Every part runs exactly once, on at most the threads asked for, and Run
// returns only when all are done; a Run from inside a part, and two callers
// at once, finish too.
TEST(WorkerPoolTest, RunsEveryPartOnceAndWaitsForAll)
{
    WorkerPool pool(3);
    for (int threads : {0, 1, 2, 8}) {
        SCOPED_TRACE(threads);
        std::vector<std::atomic<int>> runs(50);
        std::mutex mutex;
        std::set<std::thread::id> ids;
        pool.Run(50, [&](int i) {
            runs[static_cast<size_t>(i)]++;
            std::lock_guard lock(mutex);
            ids.insert(std::this_thread::get_id());
        }, threads);
        for (auto& r : runs)
            EXPECT_EQ(r.load(), 1);
        EXPECT_LE(ids.size(), static_cast<size_t>(threads == 0 ? 4 : std::min(threads, 4)));
    }

    std::atomic<int> inner {0};
    pool.Run(4, [&](int) { pool.Run(5, [&](int) { inner++; }); });
    EXPECT_EQ(inner.load(), 20);

    std::atomic<int> total {0};
    std::thread other([&] {
        for (int k = 0; k < 20; ++k)
            pool.Run(10, [&](int) { total++; });
    });
    for (int k = 0; k < 20; ++k)
        pool.Run(10, [&](int) { total++; });
    other.join();
    EXPECT_EQ(total.load(), 400);
}

// A job that wants fewer threads than the pool has wakes just enough of
// them, and none is lost: each of two parts waits for the other to start,
// which only a woken helper lets happen, job after job.
TEST(WorkerPoolTest, AJobOfFewThreadsGetsItsHelpers)
{
    WorkerPool pool(6);
    int met = 0;
    for (int job = 0; job < 300; ++job) {
        const int threads = 2 + job % 3;
        std::atomic<int> started {0};
        std::atomic<int> together {0};
        pool.Run(threads, [&](int) {
            started++;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (started.load() < threads && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (started.load() == threads)
                together++;
        }, threads);
        if (together.load() != threads)
            break;
        ++met;
    }
    EXPECT_EQ(met, 300);
}

}
