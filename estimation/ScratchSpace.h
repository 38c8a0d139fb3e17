#pragma once
// Working space that outlives one call: lent from a process-wide store and given back, so that
// the next call, on whichever thread, finds its pages already in memory (fresh pages would cost
// every run of a million draws hundreds of page faults).
//
// Not `thread_local`: a thread-local object with a destructor is destroyed when its thread
// ends, and with mingw-w64 (emulated thread-local storage) that destructor runs after the
// object's storage has already been freed, so a battery's worker threads ended in a heap fault
// on Windows. Every piece of space here is destroyed once, at process exit, by the thread that
// ends the program.
#include <memory>
#include <mutex>
#include <utility>

namespace tarnwick::estimation {

// One piece of space of type T, default-constructed the first time, held for the lifetime of
// the lease and given back (unchanged) when it ends. Leases may be taken on any thread, and
// several at once: each gets its own piece.
template <class T>
class ScratchLease {
public:
    ScratchLease() : node_(Store().Take()) {}
    ~ScratchLease() { Store().Give(node_); }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    T& operator*() const { return node_->value; }
    T* operator->() const { return &node_->value; }

private:
    struct Node {
        T value{};
        Node* next = nullptr;
    };

    // The pieces not lent out, as a list threaded through them (giving one back allocates nothing).
    class FreeList {
    public:
        FreeList() = default;
        FreeList(const FreeList&) = delete;
        FreeList& operator=(const FreeList&) = delete;
        ~FreeList()
        {
            while (head_) delete std::exchange(head_, head_->next);
        }
        Node* Take()
        {
            {
                const std::lock_guard lock(mutex_);
                if (head_) return std::exchange(head_, head_->next);
            }
            return new Node;
        }
        void Give(Node* node) noexcept
        {
            const std::lock_guard lock(mutex_);
            node->next = std::exchange(head_, node);
        }

    private:
        std::mutex mutex_;
        Node* head_ = nullptr;
    };

    static FreeList& Store()
    {
        static FreeList store;
        return store;
    }

    Node* node_;
};

} // namespace tarnwick::estimation
