// The recording's sound between the audio thread and the ticks: what the ring holds comes first,
// what the audio thread had to drop follows as silence, and nothing is counted twice or lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "host/sdl/capture/recording.h"

namespace {

// Sample frames of one byte: frame n is the byte n (never 0), silence is 0.
std::vector<std::uint8_t> framesFrom(std::uint8_t first, std::size_t count) {
    std::vector<std::uint8_t> frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        frames[i] = static_cast<std::uint8_t>(first + i);
    }
    return frames;
}

TEST(RecordingSoundPath, PutsWhatWasDroppedAfterWhatTheRingHeld) {
    struct Step {
        char op; // 't' takes count frames from first, 'd' drains keeping keep, 'x' discards
        std::uint8_t first; // for 't'
        std::size_t count;  // for 't'; for 'd', the frames it may keep of the dropped
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::uint8_t> backlog;
    } cases[] = {
        {"in order", {{'t', 1, 3}, {'t', 4, 2}, {'d', 0, 9}}, {1, 2, 3, 4, 5}},
        {"full, then dropped as silence",
         {{'t', 1, 8}, {'t', 9, 2}, {'d', 0, 9}},
         {1, 2, 3, 4, 5, 6, 7, 8, 0, 0}},
        {"what would fit after a drop is dropped too",
         {{'t', 1, 6}, {'t', 7, 4}, {'t', 11, 1}, {'d', 0, 9}},
         {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0}},
        {"no more silence than kept",
         {{'t', 1, 8}, {'t', 9, 5}, {'d', 0, 2}},
         {1, 2, 3, 4, 5, 6, 7, 8, 0, 0}},
        {"takes again once drained",
         {{'t', 1, 8}, {'t', 9, 1}, {'d', 0, 9}, {'t', 10, 2}, {'d', 0, 9}},
         {1, 2, 3, 4, 5, 6, 7, 8, 0, 10, 11}},
        {"discarded, dropped count and all",
         {{'t', 1, 8}, {'t', 9, 3}, {'x', 0, 0}, {'t', 12, 1}, {'d', 0, 9}},
         {12}},
        {"wraps around",
         {{'t', 1, 6}, {'d', 0, 9}, {'t', 7, 6}, {'d', 0, 9}},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSound sound(8, 1, 0);
        std::vector<std::uint8_t> backlog;
        for (const Step& step : c.steps) {
            if (step.op == 't') {
                const std::vector<std::uint8_t> frames = framesFrom(step.first, step.count);
                sound.take(frames.data(), frames.size());
            } else if (step.op == 'd') {
                sound.drain(backlog, step.count);
            } else {
                sound.discard();
            }
        }
        EXPECT_EQ(backlog, c.backlog);
    }
}

// The audio thread takes numbered frames while the main flow drains at its own pace: every frame
// comes out once, at its own place, as itself or, where the ring was full, as silence.
TEST(RecordingSoundPath, KeepsEveryFrameInItsPlaceBetweenTwoThreads) {
    constexpr std::uint32_t kFrames = 300'000;
    RecordingSound sound(4 * 257, 4, 0);
    std::thread audio([&sound] {
        std::vector<std::uint8_t> fill(4 * 64);
        for (std::uint32_t next = 1, length = 1; next <= kFrames;) {
            const std::uint32_t count = std::min(length, kFrames + 1 - next);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t n = next + i;
                for (int b = 0; b < 4; ++b) {
                    fill[4 * i + b] = static_cast<std::uint8_t>(n >> (8 * b));
                }
            }
            sound.take(fill.data(), 4 * count);
            next += count;
            length = length % 64 + 1;
            if (next % 1024 < 64) {
                std::this_thread::yield();
            }
        }
    });
    std::vector<std::uint8_t> backlog;
    backlog.reserve(4 * (kFrames + 257));
    while (backlog.size() < 4 * std::size_t{kFrames}) {
        sound.drain(backlog, kFrames);
        std::this_thread::yield();
    }
    audio.join();
    sound.drain(backlog, kFrames);
    ASSERT_EQ(backlog.size(), 4 * std::size_t{kFrames});
    std::size_t heard = 0, misplaced = 0;
    for (std::size_t i = 0; i < kFrames; ++i) {
        const std::uint32_t n = backlog[4 * i] | backlog[4 * i + 1] << 8 |
                                backlog[4 * i + 2] << 16 |
                                static_cast<std::uint32_t>(backlog[4 * i + 3]) << 24;
        heard += n != 0 ? 1 : 0;
        misplaced += n != 0 && n != i + 1 ? 1 : 0;
    }
    EXPECT_EQ(misplaced, 0u);
    EXPECT_GT(heard, 0u);
}

} // namespace
