/*
 * Exercises the PC heap through its public calls: allocating, freeing, counting live blocks and
 * checking the guards around them, then the owning pointer that heapMake returns. Damage is made
 * by writing just outside a block, where heapCheck is expected to go from 1 (intact) to 0. Tests
 * that count live blocks compare with a count read at their own start, so blocks held elsewhere do
 * not disturb them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "pc/heap.h"
#include "pc/heap_owned.h"

namespace {

struct DamageCase {
    const char* name;
    std::size_t bytes;
    std::ptrdiff_t offset; // from the block's first byte; may lie outside it
};

class HeapDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(HeapDamage, CheckFindsTheDamagedGuard) {
    void* before = heapAlloc(40);
    auto* block = static_cast<std::uint8_t*>(heapAlloc(GetParam().bytes));
    void* after = heapAlloc(40);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(heapCheck(), 1);
    std::uint8_t* target = block + GetParam().offset;
    // Kept so that the guard can be repaired before the blocks are freed. XOR with a nonzero mask
    // changes the byte whatever the guard held.
    const std::uint8_t saved = *target;
    *target ^= 0x5A;
    EXPECT_EQ(heapCheck(), 0);
    *target = saved;
    EXPECT_EQ(heapCheck(), 1);
    heapFree(after);
    heapFree(block);
    heapFree(before);
}

// In a block of 100 bytes, offsets 0 to 99 belong to the caller; 100 and 107 probe the two ends of
// eight guard bytes behind it, -1 and -8 those in front. With 0 bytes, offset 0 is already guard,
// and the size of 13 shows that the rear guard starts at the requested size, not at a rounded one.
INSTANTIATE_TEST_SUITE_P(Cases, HeapDamage,
                         testing::Values(DamageCase{"OneBytePastTheEnd", 100, 100},
                                         DamageCase{"LastGuardByte", 100, 107},
                                         DamageCase{"OneByteBeforeTheStart", 100, -1},
                                         DamageCase{"EightBytesBefore", 100, -8},
                                         DamageCase{"PastAnEmptyBlock", 0, 0},
                                         DamageCase{"PastAnOddSize", 13, 13}),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             return info.param.name;
                         });

TEST(Heap, WritesInsideBlocksAreFine) {
    auto* block = static_cast<std::uint8_t*>(heapAlloc(768));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xFF, 768);
    EXPECT_EQ(heapCheck(), 1);
    heapFree(block);
}

TEST(Heap, CountsLiveBlocksAndIgnoresForeignPointers) {
    const std::size_t live = heapLiveBlocks();
    void* a = heapAlloc(1);
    void* b = heapAlloc(0);
    ASSERT_NE(b, nullptr) << "a block of 0 bytes is valid";
    EXPECT_EQ(heapLiveBlocks(), live + 2);
    int notFromTheHeap = 0;
    heapFree(&notFromTheHeap);
    heapFree(nullptr);
    EXPECT_EQ(heapLiveBlocks(), live + 2);
    heapFree(a);
    heapFree(a); // a second free of the same block is ignored
    EXPECT_EQ(heapLiveBlocks(), live + 1);
    heapFree(b);
    EXPECT_EQ(heapLiveBlocks(), live);
}

TEST(Heap, FreedDamagedBlockNoLongerCounts) {
    auto* block = static_cast<std::uint8_t*>(heapAlloc(8));
    // Index 8 is the first byte behind an 8-byte block.
    block[8] ^= 1;
    EXPECT_EQ(heapCheck(), 0);
    heapFree(block);
    EXPECT_EQ(heapCheck(), 1);
}

TEST(Heap, AlignedForAnyRecord) {
    for (std::size_t bytes : {1u, 3u, 17u, 100u}) {
        void* block = heapAlloc(bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        heapFree(block);
    }
}

TEST(Heap, ImpossibleSizeGivesNull) {
    // The size itself fits in size_t, but adding guard bytes on both sides would wrap round to a
    // small number, so the request has to fail.
    EXPECT_EQ(heapAlloc(SIZE_MAX - 8), nullptr);
}

// A record with a destructor, to see that its owner runs it and gives the block back.
struct Counted {
    static inline int alive = 0;
    std::uint32_t value;
    explicit Counted(std::uint32_t v, bool fail = false) : value(v) {
        if (fail) {
            throw std::runtime_error("refused");
        }
        // Counted only once construction can no longer fail: C++ runs no destructor for an object
        // whose constructor threw, so a refused record must not be counted.
        ++alive;
    }
    ~Counted() { --alive; }
};

TEST(HeapOwned, OwnerDestroysTheRecordAndGivesTheBlockBack) {
    const std::size_t before = heapLiveBlocks();
    {
        HeapOwned<Counted> owned = heapMake<Counted>(0xC0DEu);
        ASSERT_NE(owned, nullptr);
        EXPECT_EQ(owned->value, 0xC0DEu);
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ(heapLiveBlocks(), before + 1);
        EXPECT_EQ(heapCheck(), 1); // the record lies inside the block's guards
    }
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(heapLiveBlocks(), before);
}

TEST(HeapOwned, AThrowingConstructorLeavesNoBlock) {
    const std::size_t before = heapLiveBlocks();
    // The block is already allocated when the constructor throws and no owner exists yet, so
    // heapMake has to give it back itself.
    EXPECT_THROW(heapMake<Counted>(1u, true), std::runtime_error);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(heapLiveBlocks(), before);
}

} // namespace
