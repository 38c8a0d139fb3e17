#pragma once
// A small pool of threads: the tasks of one computation, or the rows of a battery.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick::estimation {

// Starts a thread that runs `body`; throws (std::system_error, or anything else) when it cannot.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// Makes `starter` the one every pool made while it lives uses to start its workers, in place
// of std::thread (tests simulate a failed start with it; a fuzzer keeps to one thread). Not to
// be nested across threads.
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
// left out: the pool goes on with fewer threads. Workers sleep on a condition variable
// between jobs, and the destructor stops and joins every one of them.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads that take part in a job: the caller and the workers that started.
    unsigned Threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    // A task with the slot of the thread running it: 0 for the caller, 1 to Threads() - 1 for
    // the workers (each slot runs one task at a time: per-slot space needs no lock).
    using SlotTask = std::function<void(std::size_t index, unsigned slot)>;

    // Runs task(i) for every i in [0, count) on the calling thread and the workers that join
    // in, and returns when every task has run (a worker slow to wake does not hold it up).
    // When tasks throw, the tasks not yet begun are skipped and the first exception is
    // rethrown here, once.
    void Run(std::size_t count, const std::function<void(std::size_t)>& task);
    void Run(std::size_t count, const SlotTask& task);

    // The same, for long tasks with a caller that reports progress: while a worker is there the
    // calling thread takes no task and calls watch(tasks done) about four times a second; with
    // none it runs every task itself and calls watch after each.
    void Run(std::size_t count, const SlotTask& task, const std::function<void(std::size_t)>& watch);

private:
    void Post(std::size_t count, const SlotTask& task);
    void WorkerLoop(unsigned slot);
    void Drain(unsigned slot);
    void Finish(); // waits for the workers in the job to leave it and rethrows its failure

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::uint64_t generation_ = 0;     // jobs posted
    bool open_ = false;                // workers may still join the current job
    unsigned busy_ = 0;                // workers inside the current job
    bool stopping_ = false;
    const SlotTask* task_ = nullptr;
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> done_{0}; // tasks run, or skipped after a failure
    std::atomic<bool> failed_{false};
    std::exception_ptr failure_;
};

} // namespace tarnwick::estimation
