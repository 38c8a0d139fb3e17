#pragma once
// A small pool of threads: the tasks of one computation, or the rows of a battery. The process
// keeps one (PoolLease), so that a computation does not pay for starting threads.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarnwick::estimation {

// Starts a thread that runs `body`; throws (std::system_error, or anything else) when it cannot.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// Makes `starter` the one every pool made while it lives uses to start its workers, in place
// of std::thread (tests simulate a failed start with it; a fuzzer keeps to one thread); the
// process's pool is not lent meanwhile, so every computation makes its own. Not to be nested
// across threads.
class ScopedThreadStarter {
public:
    explicit ScopedThreadStarter(ThreadStarter starter);
    ~ScopedThreadStarter();
    ScopedThreadStarter(const ScopedThreadStarter&) = delete;
    ScopedThreadStarter& operator=(const ScopedThreadStarter&) = delete;

private:
    ThreadStarter previous_;
};

// The calling thread and up to `threads` - 1 workers. A worker that cannot be started is
// left out: the pool goes on with fewer threads. Between jobs a worker waits a moment awake
// (the phases of one computation follow each other within microseconds), then sleeps on a
// condition variable; the destructor stops and joins every one of them.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads that take part in a job: the caller and the workers that started, at most the
    // width set last.
    unsigned Threads() const;

    // From the next job on, at most `threads` threads take part (the caller included); workers
    // are started up to that many. Not while a job runs.
    void SetWidth(unsigned threads);

    // A task with the slot of the thread running it: 0 for the caller, 1 to Threads() - 1 for
    // the workers (each slot runs one task at a time: per-slot space needs no lock).
    using SlotTask = std::function<void(std::size_t index, unsigned slot)>;

    // Runs task(i) for every i in [0, count) on the calling thread and the workers that join
    // in (no more threads than tasks), and returns when every task has run (a worker slow to
    // wake does not hold it up).
    // When tasks throw, the tasks not yet begun are skipped and the first exception is
    // rethrown here, once.
    void Run(std::size_t count, const std::function<void(std::size_t)>& task);
    void Run(std::size_t count, const SlotTask& task);

    // The same, for long tasks with a caller that reports progress: while a worker is there the
    // calling thread takes no task and calls watch(tasks done) about four times a second; with
    // none it runs every task itself and calls watch after each.
    void Run(std::size_t count, const SlotTask& task, const std::function<void(std::size_t)>& watch);

private:
    void StartWorkers(unsigned threads);
    void Post(std::size_t count, const SlotTask& task, unsigned workers); // workers: how many may join
    void WorkerLoop();
    void Drain(unsigned slot);
    void Finish(); // waits for the workers in the job to leave it and rethrows its failure

    std::vector<std::thread> workers_;
    unsigned width_ = 1;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::atomic<std::uint64_t> generation_{0}; // jobs posted; written under mutex_
    std::atomic<bool> stopping_{false};       // written under mutex_
    std::atomic<unsigned> busy_{0};            // workers inside the current job; written under mutex_
    bool open_ = false;                        // workers may still join the current job
    unsigned joined_ = 0;                      // workers that joined the current job
    unsigned joinLimit_ = 0;                   // workers it may take
    unsigned sleeping_ = 0;                    // workers waiting on wake_
    const SlotTask* task_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> done_{0}; // tasks run, or skipped after a failure
    std::atomic<bool> failed_{false};
    std::exception_ptr failure_;
};

// A pool of `threads` threads for one computation: the process's own pool, kept between
// computations, while no other computation holds it (another thread's, or one computed inside
// a task of it) and no ScopedThreadStarter is in place; else a pool of its own, as before.
class PoolLease {
public:
    explicit PoolLease(unsigned threads);
    PoolLease(const PoolLease&) = delete;
    PoolLease& operator=(const PoolLease&) = delete;

    WorkerPool& operator*() { return *pool_; }
    WorkerPool* operator->() { return pool_; }

private:
    std::unique_lock<std::mutex> lock_;
    std::optional<WorkerPool> own_;
    WorkerPool* pool_ = nullptr;
};

} // namespace tarnwick::estimation
