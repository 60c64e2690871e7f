// A small pool of worker threads for the work of one page: a caller hands it a
// count of independent tasks and waits for all of them. The caller works on its
// own tasks too, so a task may hand out tasks of its own (nested) without waiting
// for a free worker. One pool serves one page pipeline at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// A task to run: a callable taken by reference (it must outlive the call), so
// that handing it over allocates nothing.
class TaskRef {
public:
    template <class F>
    TaskRef(const F& f)  // implicit: a lambda is handed over as it is
        : object(&f), call([](const void* o, int32_t i) { (*static_cast<const F*>(o))(i); }) {}
    void operator()(int32_t i) const { call(object, i); }

private:
    const void* object;
    void (*call)(const void*, int32_t);
};

class CTaskPool {
public:
    // Starts threads - 1 workers (none for 1 or less). Workers that cannot be
    // started are left out: the pool then runs with fewer threads.
    explicit CTaskPool(int32_t threads);
    // Waits for the workers to finish and joins them.
    ~CTaskPool();
    CTaskPool(const CTaskPool&) = delete;
    CTaskPool& operator=(const CTaskPool&) = delete;

    // Threads that run tasks: the workers and the caller.
    int32_t Threads() const { return static_cast<int32_t>(workers.size()) + 1; }
    // Runs task(0) .. task(count - 1), each once, on the workers and the calling
    // thread, and returns when all have returned. Tasks must not throw.
    void Run(int32_t count, TaskRef task);

private:
    // The tasks of one Run call.
    struct Batch {
        const TaskRef* task = nullptr;
        int32_t count = 0;
        int32_t next = 0;  // the first task no thread has taken
        int32_t done = 0;
    };
    // Takes the next task of `batch` and runs it with the lock released; false when
    // none is left. Called with `lock` held.
    bool RunOne(Batch& batch, std::unique_lock<std::mutex>& lock);
    void WorkerLoop();

    std::mutex mutex;
    std::condition_variable work;      // a batch with tasks to take, or stopping
    std::condition_variable finished;  // a task of some batch returned
    std::list<Batch*> open;            // batches with tasks not yet taken
    bool stopping = false;
    std::vector<std::thread> workers;
};

// Runs task(0) .. task(count - 1): on `pool` when there is one with more than one
// thread, else one after the other, in order, on the calling thread.
void RunTasks(CTaskPool* pool, int32_t count, TaskRef task);

// True when `pool` runs tasks on more than one thread.
inline bool IsParallel(const CTaskPool* pool) { return pool != nullptr && pool->Threads() > 1; }
