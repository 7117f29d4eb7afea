#pragma once
// The program's heap: every block carries guard words so an overrun of a record is caught.
// Used by the main flow alone (the audio thread never allocates or frees), so it takes no lock.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

// nullptr when the heap cannot give the block. A block of 0 bytes is valid.
void* heapAlloc(std::size_t bytes);
// nullptr is ignored.
void heapFree(void* block);
// 1 when every live block's guards are intact, 0 when one is damaged.
int heapCheck();
// Live blocks (tests).
std::size_t heapLiveBlocks();

// A platform record placed in a heap block, so the heap check covers it: destroyed and given
// back when its owner goes.
struct HeapDelete {
    template <typename T> void operator()(T* record) const noexcept {
        record->~T();
        heapFree(record);
    }
};
template <typename T> using HeapOwned = std::unique_ptr<T, HeapDelete>;

// A T built in a new heap block; empty when the heap cannot give the block. Whatever T's
// constructor throws passes on, with the block given back.
template <typename T, typename... Args> HeapOwned<T> heapMake(Args&&... args) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "heap blocks are max_align_t aligned");
    void* block = heapAlloc(sizeof(T));
    if (block == nullptr) {
        return nullptr;
    }
    try {
        return HeapOwned<T>(new (block) T(std::forward<Args>(args)...));
    } catch (...) {
        heapFree(block);
        throw;
    }
}
