// The page's task pool: every task runs once, nested batches finish, and one
// thread runs the tasks in order on the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/task_pool.h"

namespace {

TEST(TaskPoolTest, EveryTaskRunsOnceForEveryCount) {
    for (const int32_t threads : {1, 2, 4, 7}) {
        CTaskPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        for (const int32_t count : {0, 1, 3, 100}) {
            std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count));
            pool.Run(count, [&](int32_t i) { runs[static_cast<size_t>(i)].fetch_add(1); });
            for (int32_t i = 0; i < count; ++i)
                EXPECT_EQ(runs[static_cast<size_t>(i)].load(), 1) << threads << " threads, task " << i << " of " << count;
        }
    }
}

TEST(TaskPoolTest, TasksThatHandOutTasksFinish) {
    // More nested batches than threads: each caller works on its own batch.
    CTaskPool pool(3);
    std::vector<std::atomic<int32_t>> runs(8 * 50);
    pool.Run(8, [&](int32_t i) {
        pool.Run(50, [&](int32_t j) { runs[static_cast<size_t>(50 * i + j)].fetch_add(1); });
    });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(TaskPoolTest, OneThreadOrNoPoolRunsInOrderOnTheCaller) {
    CTaskPool one(1);
    for (CTaskPool* pool : {&one, static_cast<CTaskPool*>(nullptr)}) {
        std::vector<int32_t> order;
        const std::thread::id caller = std::this_thread::get_id();
        bool onCaller = true;
        RunTasks(pool, 5, [&](int32_t i) {
            order.push_back(i);
            onCaller = onCaller && std::this_thread::get_id() == caller;
        });
        EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
        EXPECT_TRUE(onCaller);
    }
    EXPECT_FALSE(IsParallel(&one));
    EXPECT_FALSE(IsParallel(nullptr));
    CTaskPool none(0);
    EXPECT_EQ(none.Threads(), 1);
}

TEST(TaskPoolTest, APoolServesRunAfterRunAndStopsCleanly) {
    std::atomic<int64_t> sum{0};
    {
        CTaskPool pool(4);
        for (int32_t round = 0; round < 200; ++round) pool.Run(9, [&](int32_t i) { sum.fetch_add(i); });
    }
    EXPECT_EQ(sum.load(), 200 * 36);
}

}  // namespace
