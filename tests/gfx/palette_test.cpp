// The DAC palette: read-back, 255-frame fades frame by frame, the rotation of entries 80-88.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "gfx/palette.h"
#include "input/frame_clock.h"
#include "pc/dac.h"
#include "pc/ports.h"
#include "pc/timer.h"
#include "pc/vectors.h"

namespace {

using DacPicture = std::array<std::uint8_t, kDacBytes>;

std::vector<DacPicture> framesSeen;

// The frame interrupt as the kit runs it: the DAC as the display shows it in this frame, then
// the tick.
void recordFrame() {
    DacPicture picture;
    std::memcpy(picture.data(), dacTable(), kDacBytes);
    framesSeen.push_back(picture);
    frameTick();
    outPort(kPicCommand, kEndOfInterrupt);
}

class PaletteTest : public testing::Test {
  protected:
    void SetUp() override {
        dacReset();
        framesSeen.clear();
        previousTimer = getInterruptVector(kTimerVector);
        setInterruptVector(kTimerVector, recordFrame);
        timerSynchroniseToDisplay(kDisplayPeriodTimerCounts);
    }
    void TearDown() override {
        timerRestoreDefault();
        setInterruptVector(kTimerVector, previousTimer);
        mainPalette = nullptr;
    }
    InterruptRoutine previousTimer = nullptr;
};

Palette randomPalette(unsigned seed) {
    std::mt19937 random(seed);
    Palette palette;
    for (std::uint8_t& b : palette.rgb) {
        b = static_cast<std::uint8_t>(random());
    }
    return palette;
}

DacPicture dacNow() {
    DacPicture picture;
    std::memcpy(picture.data(), dacTable(), kDacBytes);
    return picture;
}

// Where a byte of the fade stands after step k: one closer to the target per step, then held.
std::uint8_t fadeByte(std::uint8_t start, std::uint8_t target, int k) {
    if (start < target) {
        return static_cast<std::uint8_t>(std::min<int>(start + k, target));
    }
    return static_cast<std::uint8_t>(std::max<int>(start - k, target));
}

TEST_F(PaletteTest, ReadPaletteGivesTheSixBitValuesTimesFour) {
    Palette set = randomPalette(1);
    setPalette(&set);
    Palette read;
    readPalette(&read);
    for (std::size_t i = 0; i < kDacBytes; ++i) {
        ASSERT_EQ(read.rgb[i], set.rgb[i] & 0xFC) << "byte " << i;
        ASSERT_EQ(dacTable()[i], set.rgb[i] >> 2) << "byte " << i;
    }
}

TEST_F(PaletteTest, FadeMovesEveryByteOneStepPerFrameFromWhatTheDacShows) {
    Palette shown = randomPalette(2);
    shown.rgb[15] = 0; // entry 5 red goes 0 -> 255
    setPalette(&shown);
    // Entries 1 to 255 white by the ports themselves, as the intro does: the fade starts there,
    // not from the Palette set last.
    outPort(kDacWriteIndex, 1);
    for (int i = 3; i < 768; ++i) {
        outPort(kDacData, i == 15 ? 0 : 63);
    }
    DacPicture start = dacNow();
    Palette target = randomPalette(3);
    target.rgb[15] = 255;
    std::uint16_t framesBefore = frameCount;

    fadeToPalette(&target);

    // 255 frames, the first already showing step 1, none after the last step.
    ASSERT_EQ(framesSeen.size(), 255u);
    EXPECT_EQ(static_cast<std::uint16_t>(frameCount - framesBefore), 255);
    for (int k = 1; k <= 255; ++k) {
        const DacPicture& frame = framesSeen[k - 1];
        for (std::size_t i = 0; i < kDacBytes; ++i) {
            ASSERT_EQ(frame[i],
                      fadeByte(static_cast<std::uint8_t>(start[i] << 2), target.rgb[i], k) >> 2)
                << "step " << k << ", byte " << i;
        }
        // The component going 0 -> 255 rises by one every four frames.
        EXPECT_EQ(frame[15], k / 4) << "step " << k;
    }
    EXPECT_EQ(framesSeen.back()[15], 63);
    EXPECT_EQ(dacNow(), framesSeen.back());
    EXPECT_EQ(0, std::memcmp(fadeShadow.rgb, target.rgb, kDacBytes));
}

TEST_F(PaletteTest, FadeToThePaletteShownStillTakes255FramesAndChangesNothing) {
    Palette shown = randomPalette(4);
    setPalette(&shown);
    DacPicture before = dacNow();
    fadeToPalette(&shown);
    ASSERT_EQ(framesSeen.size(), 255u);
    for (const DacPicture& frame : framesSeen) {
        ASSERT_EQ(frame, before);
    }
    EXPECT_EQ(dacNow(), before);
}

TEST_F(PaletteTest, NineCyclesGiveThePaletteBackAndTouchNothingElse) {
    Palette main = randomPalette(5);
    const Palette original = main;
    mainPalette = &main;
    Palette other = randomPalette(6);
    setPalette(&other);
    std::uint64_t changesBefore = dacChangeCount();

    for (int call = 1; call <= 9; ++call) {
        cycleColours();
        for (int entry = 0; entry < 256; ++entry) {
            // Entry k shows what entry k + call had, wrapping within 80..88.
            bool cycled = entry >= 80 && entry <= 88;
            int from = cycled ? 80 + (entry - 80 + call) % 9 : entry;
            for (int c = 0; c < 3; ++c) {
                std::uint8_t expected = original.rgb[from * 3 + c];
                ASSERT_EQ(main.rgb[entry * 3 + c], expected)
                    << "call " << call << " entry " << entry;
                ASSERT_EQ(dacTable()[entry * 3 + c],
                          (cycled ? expected : other.rgb[entry * 3 + c]) >> 2)
                    << "call " << call << " entry " << entry;
            }
        }
    }
    EXPECT_EQ(0, std::memcmp(main.rgb, original.rgb, sizeof main.rgb));
    EXPECT_GT(dacChangeCount(), changesBefore);
}

} // namespace
