// The position of the sample at the speaker: the mixed samples' positions, less the latency.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kit_fixture.h"
#include "sound/errors.h"
#include "sound/position_timeline.h"
#include "support/mod_writer.h"

namespace {

// One chunk as it is reported to the timeline: all its frames share the position in at.
struct Mix {
    PlayedPosition at;
    std::uint64_t frames;
    bool newSong = false; // startSong before this mix
};

// The mixes are listed oldest first. heard is empty only where no position can be given because
// nothing was mixed.
struct HeardCase {
    const char* what;
    std::vector<Mix> mixes;
    std::uint64_t latencyFrames;
    std::optional<PlayedPosition> heard;
};

// The latency counts back from the end of what was mixed. With three rows of 1000 samples, a
// latency of 1000 lands on sample 2000, the first of row 2, and 1001 lands on sample 1999, the
// last of row 1.
TEST(PositionTimeline, GivesThePositionOfTheSampleAtTheSpeaker) {
    const std::vector<Mix> threeRows = {{{0, 0}, 1000}, {{0, 1}, 1000}, {{0, 2}, 1000}};
    // A song switch while 2,000 samples of the old song wait in the output.
    const std::vector<Mix> switched = {{{3, 10}, 2000}, {{0, 0}, 300, true}, {{0, 1}, 500}};
    // These cover samples 0-1023 for row 5, 1024-1535 for row 6 and 1536-1542 for position 2. A
    // latency of 1031 out of 1543 gives sample 512, where the second chunk of row 5 begins.
    const std::vector<Mix> inChunks = {{{1, 5}, 512}, {{1, 5}, 512}, {{1, 6}, 512}, {{2, 0}, 7}};
    // In the switched cases the new song has 800 samples: a latency of 600 is 200 into it, still
    // its first row, and 500 is exactly where its second row begins. A latency of 1500 reaches the
    // old song, and the answer is held at the new song's start.
    const HeardCase cases[] = {
        {"nothing mixed", {}, 0, std::nullopt},
        {"nothing mixed, a latency", {}, 500, std::nullopt},
        {"no latency: the last mixed", threeRows, 0, PlayedPosition{0, 2}},
        {"within the last row", threeRows, 1000, PlayedPosition{0, 2}},
        {"one sample into the row before", threeRows, 1001, PlayedPosition{0, 1}},
        {"the row before's first sample", threeRows, 2000, PlayedPosition{0, 1}},
        {"the first row", threeRows, 2001, PlayedPosition{0, 0}},
        {"all of it waits", threeRows, 3000, PlayedPosition{0, 0}},
        {"more than was mixed", threeRows, 100000, PlayedPosition{0, 0}},
        {"new song, its first row heard", switched, 600, PlayedPosition{0, 0}},
        {"new song, its second row heard", switched, 500, PlayedPosition{0, 1}},
        {"new song not heard yet: its start", switched, 1500, PlayedPosition{0, 0}},
        {"new song, no latency", switched, 0, PlayedPosition{0, 1}},
        {"equal chunks make one span", inChunks, 1031, PlayedPosition{1, 5}},
        {"the next position's chunk", inChunks, 519, PlayedPosition{1, 6}},
        {"the short last chunk", inChunks, 7, PlayedPosition{2, 0}},
        {"the short last chunk missed", inChunks, 8, PlayedPosition{1, 6}},
    };
    for (const HeardCase& c : cases) {
        PositionTimeline timeline;
        for (const Mix& mix : c.mixes) {
            if (mix.newSong) {
                timeline.startSong();
            }
            timeline.mixed(mix.at, mix.frames);
        }
        const std::optional<PlayedPosition> heard = timeline.heard(c.latencyFrames);
        // This has to stop the test on a mismatch, because the comparisons below read c.heard
        // whenever heard has a value.
        ASSERT_EQ(heard.has_value(), c.heard.has_value()) << c.what;
        if (heard) {
            EXPECT_EQ(heard->position, c.heard->position) << c.what;
            EXPECT_EQ(heard->row, c.heard->row) << c.what;
        }
    }
}

// A long run keeps what a latency can reach and no more.
TEST(PositionTimeline, ForgetsWhatNoLatencyReaches) {
    PositionTimeline timeline;
    constexpr std::uint64_t kChunk = 512;
    // Four times the kept length, so most of the run lies further back than the timeline promises
    // to remember.
    const std::uint64_t chunks = 4 * PositionTimeline::kKeptFrames / kChunk;
    for (std::uint64_t i = 0; i < chunks; ++i) {
        // Each chunk gets its own row, 64 to a position, so an answer that is off by one chunk
        // shows up: chunk 130 is position 2, row 2.
        timeline.mixed({static_cast<std::uint16_t>(i / 64), static_cast<std::uint16_t>(i % 64)},
                       kChunk);
    }
    // One chunk short of the limit. If kKeptFrames is q chunks, this goes back q - 1 of them, to
    // the first sample of chunk number chunks - (q - 1).
    const std::uint64_t back = PositionTimeline::kKeptFrames - kChunk;
    const std::uint64_t chunk = chunks - back / kChunk;
    const std::optional<PlayedPosition> heard = timeline.heard(back);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->position, chunk / 64);
    EXPECT_EQ(heard->row, chunk % 64);
}

// A position of its own for each span of the long runs below.
PlayedPosition nthPosition(std::uint64_t n) {
    return {static_cast<std::uint16_t>(n / 64), static_cast<std::uint16_t>(n % 64)};
}

struct LongRunCase {
    const char* what;
    std::uint64_t latencyFrames;
    std::uint64_t span; // the span whose position is heard
};

// More spans than the timeline holds, each of one sample, so the frame limit forgets none: the
// newest are kept, and a latency past the oldest kept gets the oldest kept.
TEST(PositionTimeline, PastItsSpansKeepsTheNewest) {
    constexpr std::uint64_t kDropped = 10;
    constexpr std::uint64_t kSpans = PositionTimeline::kMaxSpans + kDropped;
    PositionTimeline timeline;
    for (std::uint64_t i = 0; i < kSpans; ++i) {
        timeline.mixed(nthPosition(i), 1);
    }
    const LongRunCase cases[] = {
        {"no latency", 0, kSpans - 1},
        {"the one before", 2, kSpans - 2},
        {"the oldest kept", kSpans - kDropped, kDropped},
        {"one past the oldest kept", kSpans - kDropped + 1, kDropped},
        {"all of it waits", kSpans, kDropped},
        {"more than was mixed", kSpans * 2, kDropped},
    };
    for (const LongRunCase& c : cases) {
        EXPECT_EQ(timeline.heard(c.latencyFrames), nthPosition(c.span)) << c.what;
    }
    // The next song starts from nothing, whatever the ring held.
    timeline.startSong();
    EXPECT_FALSE(timeline.heard(0).has_value());
    timeline.mixed({7, 7}, 100);
    timeline.mixed({7, 8}, 100);
    EXPECT_EQ(timeline.heard(150), (PlayedPosition{7, 7}));
    EXPECT_EQ(timeline.heard(1000), (PlayedPosition{7, 7}));
}

// The frame limit forgets as the ring goes round it several times; what is kept is exact, across
// the place where the ring's storage wraps too.
TEST(PositionTimeline, GoesRoundItsSpansExactly) {
    constexpr std::uint64_t kSpanFrames = 100;
    constexpr std::uint64_t kSpans = 3 * PositionTimeline::kMaxSpans + 123;
    PositionTimeline timeline;
    for (std::uint64_t i = 0; i < kSpans; ++i) {
        timeline.mixed(nthPosition(i), kSpanFrames);
    }
    const std::uint64_t mixed = kSpans * kSpanFrames;
    // Spans whose successor starts more than kKeptFrames back are gone.
    const std::uint64_t oldestKept = kSpans - PositionTimeline::kKeptFrames / kSpanFrames - 1;
    const LongRunCase cases[] = {
        {"no latency", 0, kSpans - 1},
        {"the last span's first sample", kSpanFrames, kSpans - 1},
        {"the span before's last sample", kSpanFrames + 1, kSpans - 2},
        {"a span at the storage's wrap", mixed - 3 * PositionTimeline::kMaxSpans * kSpanFrames,
         3 * PositionTimeline::kMaxSpans},
        {"the one before the wrap", mixed - 3 * PositionTimeline::kMaxSpans * kSpanFrames + 1,
         3 * PositionTimeline::kMaxSpans - 1},
        {"the oldest kept", mixed - oldestKept * kSpanFrames, oldestKept},
        {"past the oldest kept", mixed - oldestKept * kSpanFrames + 5000, oldestKept},
    };
    for (const LongRunCase& c : cases) {
        EXPECT_EQ(timeline.heard(c.latencyFrames), nthPosition(c.span)) << c.what;
    }
}

// One row of a MOD at speed 6, tempo 125: 6 ticks of 20 ms.
constexpr std::uint32_t kRateHz = 22050;
// 22050 x 120 / 1000 = 2646 frames exactly, so row boundaries computed from it carry no rounding
// error.
constexpr std::uint32_t kRowFrames = kRateHz * 120 / 1000;
constexpr std::size_t kFrameBytes = 4; // 16-bit stereo

class HeardPositionTest : public KitTest {
  protected:
    // The configuration must be filled in before soundInit reads it. The checks are EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value. The caller frees
    // the module.
    ModuleHandle start(const ModLayout& layout) {
        soundConfig.deviceNumber = kDeviceSoundBlaster;
        soundConfig.outputMode = 10;
        soundConfig.mixingRate = kRateHz;
        soundInit();
        EXPECT_TRUE(fakeHost().audioOpen);
        ModuleHandle module =
            moduleLoad(writeTemp("heard.mod", buildMod(layout)).c_str(), &modPlayer, nullptr);
        EXPECT_EQ(modulePlay(module, 0), kErrOk);
        return module;
    }
    static PlayedPosition info() {
        PlayerInfo* info = nullptr;
        EXPECT_EQ(playerGetInfo(&info), kErrOk);
        return info != nullptr ? PlayedPosition{info->position, info->row} : PlayedPosition{};
    }
};

TEST_F(HeardPositionTest, ThePlayersStatusLagsByTheOutputsLatency) {
    ModuleHandle module = start({});
    // 8 x 2646 + 1000 = 22168 frames, so the mix stops 1000 frames into row 8.
    fakeHostPull((std::size_t{kRowFrames} * 8 + 1000) * kFrameBytes); // into row 8
    // The third case goes back 7638 frames to frame 14530, which is 1300 into row 5. The fourth
    // lands on frame 100, in row 0. The last asks for more than was mixed and gets the start.
    const struct {
        std::uint32_t latencyFrames;
        std::uint16_t row;
    } cases[] = {
        {0, 8},
        {400, 8},
        {kRowFrames * 3 + 1000 - 1300, 5},
        {kRowFrames * 8 + 1000 - 100, 0},
        {kRowFrames * 100, 0},
    };
    for (const auto& c : cases) {
        fakeHost().audioLatencyFrames = c.latencyFrames;
        const PlayedPosition heard = info();
        EXPECT_EQ(heard.position, 0) << c.latencyFrames;
        EXPECT_EQ(heard.row, c.row) << c.latencyFrames;
    }
    moduleFree(module);
}

// A song switch while the old song still plays from the output: the new song's start, never a
// row of the old one.
TEST_F(HeardPositionTest, ASongSwitchShowsTheNewSongsStart) {
    ModuleHandle first = start({.orders = {0, 1, 0}});
    fakeHostPull((std::size_t{kRowFrames} * 70 + 1000) * kFrameBytes); // position 1, row 6
    fakeHost().audioLatencyFrames = 0;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(info(), (PlayedPosition{1, 6}));
    ModuleHandle second =
        moduleLoad(writeTemp("second.mod", buildMod({})).c_str(), &modPlayer, nullptr);
    ASSERT_EQ(modulePlay(second, 0), kErrOk);
    // Two rows of the new song, 5292 frames, are now mixed. A latency of three rows reaches past
    // them into the old song; half a row leaves the speaker at frame 3969, inside row 1.
    fakeHostPull(std::size_t{kRowFrames} * 2 * kFrameBytes);
    fakeHost().audioLatencyFrames = kRowFrames * 3;
    EXPECT_EQ(info(), (PlayedPosition{0, 0}));
    fakeHost().audioLatencyFrames = kRowFrames / 2;
    EXPECT_EQ(info(), (PlayedPosition{0, 1}));
    moduleFree(first);
    moduleFree(second);
}

} // namespace
