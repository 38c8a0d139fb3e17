/*
 * Hands the numbered tasks of a job to the calling thread and to worker threads kept between jobs.
 * Run posts the job's fields under mutex_ and raises generation_; workers that see a new value
 * join up to the limit, and Drain draws indices from one shared counter. Finish closes the job and
 * waits until the joined workers have left, which must happen before the next Post, since the
 * fields are reused. PoolLease lends one process-wide pool to a single holder at a time, or builds
 * a separate one.
 */
#include "estimation/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <utility>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace tarnwick::estimation {

namespace {

std::mutex gStarterMutex;
ThreadStarter gStarter; // empty: std::thread

std::thread StartThread(std::function<void()> body)
{
    // Copied under the lock and called outside it, so a slow starter does not hold gStarterMutex.
    ThreadStarter starter;
    {
        const std::lock_guard lock(gStarterMutex);
        starter = gStarter;
    }
    if (starter) return starter(std::move(body));
    return std::thread(std::move(body));
}

bool StarterInPlace()
{
    const std::lock_guard lock(gStarterMutex);
    return static_cast<bool>(gStarter);
}

// How long a thread stays awake waiting for the next job or for the job's last workers: long
// enough to bridge the phases of one computation, short enough to cost nothing between
// computations of an interactive program.
constexpr auto kAwake = std::chrono::microseconds(100);

void Relax()
{
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until `done()` or kAwake has passed; whether `done()`.
template <class Done>
bool SpinUntil(const Done& done)
{
    const auto until = std::chrono::steady_clock::now() + kAwake;
    for (unsigned i = 1;; ++i) {
        if (done()) return true;
        Relax();
        // The clock is read only every 64th round; the last done() catches a change made just
        // before time ran out.
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return done();
    }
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

WorkerPool::WorkerPool(unsigned threads) { SetWidth(threads); }

WorkerPool::~WorkerPool()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under mutex_ so that a worker between testing its condition and falling asleep
        // cannot miss the wake-up.
        stopping_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& w : workers_)
        if (w.joinable()) w.join();
}

// With a width of 4 and only 2 workers started this gives 3; with a width of 2 and 5 workers, 2.
unsigned WorkerPool::Threads() const { return std::min(width_, static_cast<unsigned>(workers_.size()) + 1); }

void WorkerPool::StartWorkers(unsigned threads)
{
    // Reserved first so that push_back cannot throw for lack of memory while holding a running
    // thread: destroying a joinable std::thread ends the process.
    if (threads > 1) workers_.reserve(threads - 1);
    while (workers_.size() + 1 < threads) {
        try {
            std::thread worker = StartThread([this] { WorkerLoop(); });
            if (!worker.joinable()) return;
            workers_.push_back(std::move(worker));
        } catch (...) {
            return; // fewer threads; every job still runs to the end on those there are
        }
    }
}

void WorkerPool::SetWidth(unsigned threads)
{
    // 0 counts as 1. A smaller width stops no worker; the surplus ones are kept out by joinLimit_.
    threads = std::max(threads, 1u);
    StartWorkers(threads);
    const std::lock_guard lock(mutex_);
    width_ = threads;
}

void WorkerPool::Drain(unsigned slot)
{
    while (!failed_.load(std::memory_order_relaxed)) {
        // Each index goes to exactly one thread. The counter may pass count_, once for each thread
        // that finds nothing left.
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

void WorkerPool::WorkerLoop()
{
    // A worker started after earlier jobs sees a generation other than 0, finds the job closed,
    // and goes round once more.
    std::uint64_t seen = 0;
    for (;;) {
        SpinUntil([&] {
            return generation_.load(std::memory_order_acquire) != seen || stopping_.load(std::memory_order_acquire);
        });
        unsigned slot = 0;
        {
            std::unique_lock lock(mutex_);
            const auto posted = [&] { return stopping_.load(std::memory_order_relaxed) || generation_.load() != seen; };
            if (!posted()) {
                ++sleeping_;
                wake_.wait(lock, posted);
                --sleeping_;
            }
            if (stopping_.load(std::memory_order_relaxed)) return;
            // Takes the latest value, so jobs that came and went while this worker was away are
            // passed over.
            seen = generation_.load();
            if (!open_ || joined_ >= joinLimit_) continue; // the job is done, or has its threads
            slot = ++joined_;
            // Raised under the same lock as the open_ test: once Finish has cleared open_, busy_
            // covers every worker that got in.
            busy_.fetch_add(1);
        }
        Drain(slot);
        {
            const std::lock_guard lock(mutex_);
            if (busy_.fetch_sub(1) == 1) finished_.notify_one();
        }
    }
}

void WorkerPool::Post(std::size_t count, const SlotTask& task, unsigned workers)
{
    unsigned sleeping = 0;
    {
        const std::lock_guard lock(mutex_);
        // Only the address is kept, so the task must live until Finish returns.
        task_ = &task;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        done_.store(0, std::memory_order_relaxed);
        failed_.store(false, std::memory_order_relaxed);
        failure_ = nullptr;
        open_ = true;
        joined_ = 0;
        joinLimit_ = workers;
        generation_.fetch_add(1, std::memory_order_release);
        sleeping = sleeping_;
    }
    // Workers awake see the job themselves; wake as many sleepers as the job may still take.
    if (sleeping >= workers) {
        for (unsigned i = 0; i < workers; ++i) wake_.notify_one();
    } else if (sleeping > 0) {
        wake_.notify_all();
    }
}

void WorkerPool::Finish()
{
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        open_ = false;
        if (busy_.load() != 0) {
            // Workers need mutex_ to lower busy_, so it is released during the spin.
            lock.unlock();
            SpinUntil([&] { return busy_.load(std::memory_order_acquire) == 0; });
            lock.lock();
        }
        finished_.wait(lock, [&] { return busy_.load() == 0; });
        failure = std::exchange(failure_, nullptr);
        task_ = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}

void WorkerPool::Run(std::size_t count, const SlotTask& task)
{
    if (count == 0) return;
    // Here a task's exception goes straight to the caller and ends the loop.
    if (Threads() == 1 || count == 1) {
        for (std::size_t i = 0; i < count; ++i) task(i, 0);
        return;
    }
    // With 8 threads and 3 tasks, 2 workers may join beside the caller.
    Post(count, task, static_cast<unsigned>(std::min<std::size_t>(Threads(), count) - 1)); // no more threads than tasks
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
    if (Threads() == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            task(i, 0);
            if (watch) watch(i + 1);
        }
        return;
    }
    // With 4 threads, 10 tasks admit 3 workers and a single task admits 1.
    Post(count, task, static_cast<unsigned>(std::min<std::size_t>(Threads() - 1, count))); // the caller only watches
    {
        std::unique_lock lock(mutex_);
        const auto over = [&] {
            // busy_ is also 0 before the first worker has joined, so the count or a failure must
            // confirm the end.
            return busy_.load() == 0 &&
                   (done_.load(std::memory_order_acquire) >= count || failed_.load(std::memory_order_relaxed));
        };
        while (!finished_.wait_for(lock, std::chrono::milliseconds(250), over)) {
            if (!watch) continue;
            const std::size_t done = done_.load(std::memory_order_acquire);
            // Released so that workers can join or leave while watch runs.
            lock.unlock();
            watch(done);
            lock.lock();
        }
    }
    Finish();
}

namespace {

// The process's pool. Never destroyed: its workers sleep until the process ends, and joining
// threads from a static destructor is not safe on every system (Windows ends them first).
std::mutex gSharedMutex;
WorkerPool& SharedPool()
{
    static WorkerPool* const pool = new WorkerPool(1);
    return *pool;
}

} // namespace

PoolLease::PoolLease(unsigned threads)
{
    if (threads > 1 && !StarterInPlace()) {
        // Tried, not waited for: a computation that finds the pool taken goes on with its own.
        lock_ = std::unique_lock(gSharedMutex, std::try_to_lock);
        if (lock_.owns_lock()) {
            pool_ = &SharedPool();
            // Allowed because lock_ is held for the lease's whole life, so no other lease has a
            // job running here.
            pool_->SetWidth(threads);
            return;
        }
    }
    pool_ = &own_.emplace(threads);
}

} // namespace tarnwick::estimation
