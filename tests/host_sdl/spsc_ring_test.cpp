// The lock-free ring the audio thread hands the recording's sound through.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

#include "host/shared/spsc_ring.h"

namespace {

// Pushes and pops in turn on one thread: what comes out is what went in, in order, whole runs
// or nothing, across the end of the storage.
TEST(SpscRing, KeepsOrderAndRunsAcrossItsEnd) {
    struct Step {
        char op; // 'w' pushes count items, 'r' pops up to count, 'd' discards up to count
        std::size_t count;
        bool pushed;        // for 'w'
        std::size_t result; // for 'r' and 'd': how many came out
        std::size_t size;   // waiting after the step
    };
    const struct {
        const char* name;
        std::size_t capacity;
        std::vector<Step> steps;
    } cases[] = {
        {"empty", 4, {{'r', 3, false, 0, 0}, {'d', 2, false, 0, 0}}},
        {"full", 4, {{'w', 4, true, 0, 4}, {'w', 1, false, 0, 4}, {'r', 4, false, 4, 0}}},
        {"too long for it", 4, {{'w', 5, false, 0, 0}, {'w', 3, true, 0, 3}}},
        {"all or nothing",
         5,
         {{'w', 3, true, 0, 3},
          {'w', 3, false, 0, 3},
          {'w', 2, true, 0, 5},
          {'r', 9, false, 5, 0}}},
        {"wraps around",
         5,
         {{'w', 4, true, 0, 4},
          {'r', 3, false, 3, 1},
          {'w', 4, true, 0, 5},
          {'r', 2, false, 2, 3},
          {'w', 2, true, 0, 5},
          {'r', 5, false, 5, 0}}},
        {"discards the oldest",
         3,
         {{'w', 3, true, 0, 3},
          {'d', 2, false, 2, 1},
          {'w', 2, true, 0, 3},
          {'r', 3, false, 3, 0}}},
        {"nothing pushed", 2, {{'w', 0, true, 0, 0}, {'r', 1, false, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpscRing<int> ring(c.capacity);
        EXPECT_EQ(ring.capacity(), c.capacity);
        int nextIn = 0, nextOut = 0;
        for (const Step& step : c.steps) {
            std::vector<int> items(step.count);
            if (step.op == 'w') {
                std::iota(items.begin(), items.end(), nextIn);
                EXPECT_EQ(ring.push(items.data(), items.size()), step.pushed) << step.count;
                if (step.pushed) {
                    nextIn += static_cast<int>(step.count);
                }
            } else if (step.op == 'r') {
                ASSERT_EQ(ring.pop(items.data(), items.size()), step.result);
                for (std::size_t i = 0; i < step.result; ++i) {
                    EXPECT_EQ(items[i], nextOut++);
                }
            } else {
                ASSERT_EQ(ring.discard(step.count), step.result);
                nextOut += static_cast<int>(step.result);
            }
            EXPECT_EQ(ring.size(), step.size);
        }
    }
}

// A producer and a consumer on threads of their own, in runs of every length up to the
// storage's: every item comes out once, in order (the sum weighs each by its place).
TEST(SpscRing, CarriesEveryItemOnceBetweenTwoThreads) {
    constexpr std::uint32_t kItems = 2'000'000;
    SpscRing<std::uint32_t> ring(97);
    std::thread producer([&ring] {
        std::vector<std::uint32_t> run(ring.capacity());
        std::uint32_t next = 0;
        std::size_t length = 1;
        while (next < kItems) {
            const std::size_t count = std::min<std::size_t>(length, kItems - next);
            for (std::size_t i = 0; i < count; ++i) {
                run[i] = next + static_cast<std::uint32_t>(i);
            }
            if (ring.push(run.data(), count)) {
                next += static_cast<std::uint32_t>(count);
                length = length % ring.capacity() + 1;
            } else {
                std::this_thread::yield();
            }
        }
    });
    std::vector<std::uint32_t> out(64);
    std::uint64_t received = 0, weighted = 0;
    bool inOrder = true;
    while (received < kItems) {
        const std::size_t got = ring.pop(out.data(), out.size() - received % 7);
        for (std::size_t i = 0; i < got; ++i) {
            inOrder = inOrder && out[i] == received;
            weighted += (received + 1) * out[i];
            ++received;
        }
        if (got == 0) {
            std::this_thread::yield();
        }
    }
    producer.join();
    std::uint64_t expected = 0;
    for (std::uint64_t i = 0; i < kItems; ++i) {
        expected += (i + 1) * i;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(weighted, expected);
    EXPECT_EQ(ring.size(), 0u);
}

} // namespace
