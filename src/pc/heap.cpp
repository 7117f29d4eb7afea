#include "pc/heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Each block is [header | front guard][the caller's bytes][back guard]. The header links the
// live blocks so heapCheck can walk them; both guards hold a known word that an overrun or
// underrun of the caller's bytes destroys.

namespace {

constexpr std::uint64_t kFrontGuard = 0xC0FFEE0DDBA11ACEull;
constexpr std::uint64_t kBackGuard = 0x5AFE0B10C4E5EA1Dull;

struct alignas(16) BlockHeader {
    BlockHeader* previous;
    BlockHeader* next;
    std::size_t bytes;
    std::uint64_t frontGuard; // right before the caller's bytes
};
static_assert(sizeof(BlockHeader) % 16 == 0);

BlockHeader* liveBlocks = nullptr;
std::size_t liveCount = 0;

std::uint8_t* payload(BlockHeader* block) {
    return reinterpret_cast<std::uint8_t*>(block + 1);
}

std::uint64_t backGuardOf(BlockHeader* block) {
    std::uint64_t guard;
    std::memcpy(&guard, payload(block) + block->bytes, sizeof guard);
    return guard;
}

bool intact(BlockHeader* block) {
    return block->frontGuard == kFrontGuard && backGuardOf(block) == kBackGuard;
}

} // namespace

void* heapAlloc(std::size_t bytes) {
    if (bytes > SIZE_MAX - sizeof(BlockHeader) - sizeof(kBackGuard)) {
        return nullptr;
    }
    auto* block =
        static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + bytes + sizeof(kBackGuard)));
    if (block == nullptr) {
        return nullptr;
    }
    block->bytes = bytes;
    block->frontGuard = kFrontGuard;
    std::memcpy(payload(block) + bytes, &kBackGuard, sizeof kBackGuard);
    block->previous = nullptr;
    block->next = liveBlocks;
    if (liveBlocks != nullptr) {
        liveBlocks->previous = block;
    }
    liveBlocks = block;
    ++liveCount;
    return payload(block);
}

void heapFree(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    // Only a block of this heap that is still live is given back; any other pointer is ignored
    // rather than corrupting the list.
    BlockHeader* block = liveBlocks;
    while (block != nullptr && payload(block) != pointer) {
        block = block->next;
    }
    if (block == nullptr) {
        return;
    }
    if (block->previous != nullptr) {
        block->previous->next = block->next;
    } else {
        liveBlocks = block->next;
    }
    if (block->next != nullptr) {
        block->next->previous = block->previous;
    }
    --liveCount;
    std::free(block);
}

int heapCheck() {
    for (BlockHeader* block = liveBlocks; block != nullptr; block = block->next) {
        if (!intact(block)) {
            return 0;
        }
    }
    return 1;
}

std::size_t heapLiveBlocks() {
    return liveCount;
}
