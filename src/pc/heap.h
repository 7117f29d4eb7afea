#pragma once
// The program's heap: every block carries guard words so an overrun of a record is caught.
// Used by the main flow alone (the audio thread never allocates or frees), so it takes no lock.
#include <cstddef>

// nullptr when the heap cannot give the block. A block of 0 bytes is valid.
void* heapAlloc(std::size_t bytes);
// nullptr is ignored.
void heapFree(void* block);
// 1 when every live block's guards are intact, 0 when one is damaged.
int heapCheck();
// Live blocks (tests).
std::size_t heapLiveBlocks();
