#pragma once
// A fixed ring between one producer thread and one consumer thread, without locks: the storage
// is made once, so neither side allocates, and each side writes only its own position. Items
// go in whole runs or not at all, so a run that belongs together (a sample frame) never splits.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>

template <typename T> class SpscRing {
    static_assert(std::atomic<std::size_t>::is_always_lock_free);

  public:
    explicit SpscRing(std::size_t capacity)
        : items_(std::make_unique<T[]>(std::max<std::size_t>(capacity, 1))),
          capacity_(std::max<std::size_t>(capacity, 1)) {}
    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    std::size_t capacity() const { return capacity_; }

    // Producer: all count items, or none when they do not fit.
    bool push(const T* items, std::size_t count) {
        const std::size_t written = written_.load(std::memory_order_relaxed);
        const std::size_t read = read_.load(std::memory_order_acquire);
        if (count > capacity_ - (written - read)) {
            return false;
        }
        copyIn(written % capacity_, items, count);
        written_.store(written + count, std::memory_order_release);
        return true;
    }

    // Consumer: the items waiting now (more may come while it looks).
    std::size_t size() const {
        return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
    }

    // Consumer: up to count of the oldest items into out; how many.
    std::size_t pop(T* out, std::size_t count) { return take(out, count); }

    // Consumer: drops up to count of the oldest items; how many.
    std::size_t discard(std::size_t count) { return take(nullptr, count); }

  private:
    void copyIn(std::size_t at, const T* items, std::size_t count) {
        const std::size_t first = std::min(count, capacity_ - at);
        std::copy_n(items, first, items_.get() + at);
        std::copy_n(items + first, count - first, items_.get());
    }

    std::size_t take(T* out, std::size_t count) {
        const std::size_t read = read_.load(std::memory_order_relaxed);
        const std::size_t waiting = written_.load(std::memory_order_acquire) - read;
        const std::size_t taken = std::min(count, waiting);
        if (out != nullptr) {
            const std::size_t at = read % capacity_;
            const std::size_t first = std::min(taken, capacity_ - at);
            std::copy_n(items_.get() + at, first, out);
            std::copy_n(items_.get(), taken - first, out + first);
        }
        read_.store(read + taken, std::memory_order_release);
        return taken;
    }

    std::unique_ptr<T[]> items_;
    std::size_t capacity_;
    // Items ever written and ever read: each side's own, apart so they share no cache line.
    alignas(64) std::atomic<std::size_t> written_{0};
    alignas(64) std::atomic<std::size_t> read_{0};
};
