/*
 * Runs indexed tasks on a fixed set of threads, one job at a time. Post publishes a job under the
 * mutex and bumps the generation, threads in Drain claim indices from a shared atomic counter, and
 * Finish closes the job and waits for the workers still inside. The job's task is held by pointer,
 * so it has to outlive that wait.
 */
#include "estimation/WorkerPool.h"

#include <chrono>
#include <utility>

namespace tarnwick::estimation {

namespace {

std::mutex gStarterMutex;
ThreadStarter gStarter; // empty: std::thread

std::thread StartThread(std::function<void()> body)
{
    ThreadStarter starter;
    {
        // Held only for the copy, so the starter itself runs without the lock.
        const std::lock_guard lock(gStarterMutex);
        starter = gStarter;
    }
    if (starter) return starter(std::move(body));
    return std::thread(std::move(body));
}

} // namespace

ScopedThreadStarter::ScopedThreadStarter(ThreadStarter starter)
{
    const std::lock_guard lock(gStarterMutex);
    previous_ = std::exchange(gStarter, std::move(starter));
}

ScopedThreadStarter::~ScopedThreadStarter()
{
    const std::lock_guard lock(gStarterMutex);
    gStarter = std::move(previous_);
}

WorkerPool::WorkerPool(unsigned threads)
{
    // With the space reserved, push_back can't fail to allocate while a running thread sits in a
    // local, whose destruction would end the program.
    if (threads > 1) workers_.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) {
        try {
            std::thread worker = StartThread([this, t] { WorkerLoop(t); });
            // Stopping at the first failure keeps slots contiguous: if t = 2 fails, workers_ holds
            // one thread, Threads() is 2 and the slots are 0 and 1.
            if (!worker.joinable()) break;
            workers_.push_back(std::move(worker));
        } catch (...) {
            break; // fewer threads; every job still runs to the end on those there are
        }
    }
}

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& w : workers_)
        if (w.joinable()) w.join();
}

void WorkerPool::Drain(unsigned slot)
{
    while (!failed_.load(std::memory_order_relaxed)) {
        // Each index goes to one thread; the counter may run past count_, by at most one step per
        // thread.
        const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= count_) return;
        try {
            (*task_)(i, slot);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            failed_.store(true, std::memory_order_relaxed);
        }
        done_.fetch_add(1, std::memory_order_release);
    }
}

void WorkerPool::WorkerLoop(unsigned slot)
{
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            // A worker that slept through several jobs catches up with the latest one only.
            seen = generation_;
            if (!open_) continue; // woke after the job was done
            ++busy_;
        }
        Drain(slot);
        {
            const std::lock_guard lock(mutex_);
            if (--busy_ == 0) finished_.notify_one();
        }
    }
}

void WorkerPool::Post(std::size_t count, const SlotTask& task)
{
    {
        const std::lock_guard lock(mutex_);
        task_ = &task;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        failed_.store(false, std::memory_order_relaxed);
        failure_ = nullptr;
        open_ = true;
        ++generation_;
    }
    wake_.notify_all();
}

void WorkerPool::Finish()
{
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        // Closed before the wait, so a late worker can't join and use task_ after Run has
        // returned.
        open_ = false;
        finished_.wait(lock, [&] { return busy_ == 0; });
        failure = std::exchange(failure_, nullptr);
        task_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}

void WorkerPool::Run(std::size_t count, const SlotTask& task)
{
    Post(count, task);
    Drain(0); // returns once every task is taken
    Finish();
}

void WorkerPool::Run(std::size_t count, const std::function<void(std::size_t)>& task)
{
    Run(count, SlotTask([&task](std::size_t i, unsigned) { task(i); }));
}

void WorkerPool::Run(std::size_t count, const SlotTask& task, const std::function<void(std::size_t)>& watch)
{
    if (count == 0) return;
    if (workers_.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            task(i, 0);
            if (watch) watch(i + 1);
        }
        return;
    }
    Post(count, task);
    {
        std::unique_lock lock(mutex_);
        const auto over = [&] {
            // busy_ is also 0 before a worker has joined, hence the check on done_; after a
            // failure done_ may stay below count, hence failed_.
            return busy_ == 0 && (done_.load(std::memory_order_acquire) >= count || failed_.load(std::memory_order_relaxed));
        };
        while (!finished_.wait_for(lock, std::chrono::milliseconds(250), over)) {
            if (!watch) continue;
            const std::size_t done = done_.load(std::memory_order_acquire);
            // Workers need this mutex to join or leave the job, so watch runs without it.
            lock.unlock();
            watch(done);
            lock.lock();
        }
    }
    Finish();
}

} // namespace tarnwick::estimation
