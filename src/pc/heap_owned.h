#pragma once
// Owners for records the platform code places on the program's heap (pc/heap.h), so a record's
// destructor runs and its block goes back on every path.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "pc/heap.h"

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
