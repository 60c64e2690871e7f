#include "platform/task_pool.h"

#include <algorithm>

CTaskPool::CTaskPool(int32_t threads) {
    const int32_t wanted = std::max(threads, 1) - 1;
    try {
        workers.reserve(static_cast<size_t>(wanted));
        for (int32_t i = 0; i < wanted; ++i) workers.emplace_back([this] { WorkerLoop(); });
    } catch (...) {
        // Too few threads or no memory for them: the pool keeps those it started.
    }
}

CTaskPool::~CTaskPool() {
    {
        std::lock_guard<std::mutex> hold(mutex);
        stopping = true;
    }
    work.notify_all();
    for (std::thread& t : workers) t.join();
}

bool CTaskPool::RunOne(Batch& batch, std::unique_lock<std::mutex>& lock) {
    if (batch.next >= batch.count) return false;
    const int32_t index = batch.next++;
    if (batch.next == batch.count) open.remove(&batch);
    lock.unlock();
    (*batch.task)(index);
    lock.lock();
    ++batch.done;
    if (batch.done == batch.count) finished.notify_all();
    return true;
}

void CTaskPool::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        work.wait(lock, [this] { return stopping || !open.empty(); });
        if (open.empty()) return;  // stopping, and nothing left to take
        // The newest batch first: a nested batch's caller waits for it.
        (void)RunOne(*open.back(), lock);
    }
}

void CTaskPool::Run(int32_t count, TaskRef task) {
    if (count <= 0) return;
    if (workers.empty() || count == 1) {
        for (int32_t i = 0; i < count; ++i) task(i);
        return;
    }
    Batch batch;
    batch.task = &task;
    batch.count = count;
    std::unique_lock<std::mutex> lock(mutex);
    try {
        open.push_back(&batch);
    } catch (...) {
        // No memory to list the batch: the caller runs it alone.
        lock.unlock();
        for (int32_t i = 0; i < count; ++i) task(i);
        return;
    }
    work.notify_all();
    while (RunOne(batch, lock)) {
    }
    finished.wait(lock, [&batch] { return batch.done == batch.count; });
}

void RunTasks(CTaskPool* pool, int32_t count, TaskRef task) {
    if (IsParallel(pool)) {
        pool->Run(count, task);
        return;
    }
    for (int32_t i = 0; i < count; ++i) task(i);
}
