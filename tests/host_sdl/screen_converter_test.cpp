#include "host/sdl/screen_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kPitch = kScreenWidth;

struct Screen {
    std::vector<std::uint8_t> video = std::vector<std::uint8_t>(kVideoMemoryBytes, 0);
    std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(kDacBytes, 0);

    void setColour(int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        dac[entry * 3] = red;
        dac[entry * 3 + 1] = green;
        dac[entry * 3 + 2] = blue;
    }
};

std::vector<std::pair<int, int>> runsOf(const std::vector<RowRun>& runs) {
    std::vector<std::pair<int, int>> out;
    for (const RowRun& run : runs) {
        out.emplace_back(run.firstRow, run.rowCount);
    }
    return out;
}

std::uint32_t pixelAt(const ScreenConverter& converter, int x, int y) {
    return converter.pixels()[std::size_t(y) * kScreenWidth + x];
}

TEST(ScreenConverter, ConvertsOnlyTheRowsThatChanged) {
    Screen screen;
    screen.setColour(7, 63, 32, 1);
    ScreenConverter converter;
    const auto update = [&] {
        return runsOf(
            converter.update(screen.video.data(), screen.video.size(), kPitch, screen.dac.data()));
    };
    using Runs = std::vector<std::pair<int, int>>;

    EXPECT_EQ(update(), (Runs{{0, 480}})) << "the first update converts everything";
    EXPECT_EQ(update(), Runs{}) << "nothing changed";

    screen.video[7 * kPitch + 639] = 7;
    screen.video[100 * kPitch] = 7;
    screen.video[101 * kPitch + 5] = 7;
    screen.video[102 * kPitch + 6] = 7;
    screen.video[479 * kPitch + 320] = 7;
    EXPECT_EQ(update(), (Runs{{7, 1}, {100, 3}, {479, 1}}));
    EXPECT_EQ(pixelAt(converter, 639, 7), 0xFFFF8204u);
    EXPECT_EQ(pixelAt(converter, 638, 7), 0xFF000000u);
    EXPECT_EQ(pixelAt(converter, 320, 479), 0xFFFF8204u);

    screen.video[480 * kPitch] = 7; // below the screen
    EXPECT_EQ(update(), Runs{});

    screen.setColour(7, 0, 63, 0);
    EXPECT_EQ(update(), (Runs{{7, 1}, {100, 3}, {479, 1}}))
        << "a DAC change shows on the rows with that colour";
    EXPECT_EQ(pixelAt(converter, 639, 7), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(converter, 320, 479), 0xFF00FF00u);

    screen.setColour(9, 1, 2, 3);
    EXPECT_EQ(update(), Runs{}) << "a colour no row shows";
    screen.video[300 * kPitch + 1] = 9;
    EXPECT_EQ(update(), (Runs{{300, 1}}));
    EXPECT_EQ(pixelAt(converter, 1, 300), 0xFF04080Cu) << "drawn in the colour set before";

    screen.setColour(0, 0, 0, 63);
    EXPECT_EQ(update(), (Runs{{0, 480}})) << "every row shows colour 0 somewhere";
    EXPECT_EQ(pixelAt(converter, 0, 0), 0xFF0000FFu);

    for (int y = 0; y < kScreenHeight; ++y) { // colour 7 everywhere but rows 0 and 200
        std::fill_n(screen.video.begin() + std::ptrdiff_t(y) * kPitch, kScreenWidth,
                    std::uint8_t(y == 0 || y == 200 ? 0 : 7));
    }
    EXPECT_EQ(update(), (Runs{{1, 199}, {201, 279}}));
    screen.setColour(7, 1, 1, 1);
    screen.setColour(9, 2, 2, 2);
    EXPECT_EQ(update(), (Runs{{1, 199}, {201, 279}})) << "9 is no longer shown";

    converter.invalidate();
    EXPECT_EQ(update(), (Runs{{0, 480}}));
}

TEST(ScreenConverter, ComparesOnlyTheCandidateRowsUnlessEverythingMustBeConverted) {
    Screen screen;
    screen.setColour(2, 10, 10, 10);
    ScreenConverter converter;
    using Runs = std::vector<std::pair<int, int>>;
    const auto update = [&](RowRun candidates) {
        return runsOf(converter.update(screen.video.data(), screen.video.size(), kPitch,
                                       screen.dac.data(), candidates));
    };
    EXPECT_EQ(update({100, 10}), (Runs{{0, 480}})) << "the first update converts everything";

    screen.video[50 * kPitch] = 2;
    screen.video[105 * kPitch] = 2;
    EXPECT_EQ(update({100, 10}), (Runs{{105, 1}}));
    EXPECT_EQ(update({0, 480}), (Runs{{50, 1}}));
    EXPECT_EQ(update({470, 100}), Runs{}) << "a span past the screen is cut at its end";

    screen.setColour(2, 20, 20, 20);
    EXPECT_EQ(update({0, 0}), (Runs{{50, 1}, {105, 1}}))
        << "a DAC change converts the rows with that colour, candidates or not";
    EXPECT_EQ(pixelAt(converter, 0, 50), 0xFF515151u);
    EXPECT_EQ(pixelAt(converter, 0, 105), 0xFF515151u);

    screen.video[200 * kPitch] = 2;
    screen.setColour(2, 30, 30, 30);
    EXPECT_EQ(update({200, 1}), (Runs{{50, 1}, {105, 1}, {200, 1}}));
    EXPECT_EQ(pixelAt(converter, 0, 200), 0xFF797979u);

    converter.setLayout(PixelLayout::Abgr8888);
    EXPECT_EQ(update({0, 0}), (Runs{{0, 480}})) << "a new layout converts everything";
}

TEST(ScreenConverter, GivesThePixelLayoutTheTextureTakes) {
    Screen screen;
    screen.setColour(5, 63, 32, 1);
    screen.video[0] = 5;
    ScreenConverter converter;
    converter.update(screen.video.data(), screen.video.size(), kPitch, screen.dac.data());
    EXPECT_EQ(pixelAt(converter, 0, 0), 0xFFFF8204u);
    converter.setLayout(PixelLayout::Abgr8888);
    const auto runs =
        converter.update(screen.video.data(), screen.video.size(), kPitch, screen.dac.data());
    EXPECT_EQ(runsOf(runs), (std::vector<std::pair<int, int>>{{0, 480}}));
    EXPECT_EQ(pixelAt(converter, 0, 0), 0xFF0482FFu);
}

TEST(ScreenConverter, ReadsRowsAtTheAdaptersPitch) {
    constexpr std::size_t kWidePitch = 1024;
    Screen screen;
    screen.setColour(9, 10, 20, 30);
    ScreenConverter converter;
    converter.update(screen.video.data(), screen.video.size(), kWidePitch, screen.dac.data());

    screen.video[5 * kWidePitch + 3] = 9;
    screen.video[6 * kWidePitch + 700] = 9; // in the padding past x = 639
    const auto runs = runsOf(
        converter.update(screen.video.data(), screen.video.size(), kWidePitch, screen.dac.data()));
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{5, 1}}));
    EXPECT_EQ(pixelAt(converter, 3, 5), 0xFF285179u);
}

TEST(ScreenConverter, RowsPastTheEndOfVideoMemoryShowColourZero) {
    // 100 rows and a half of memory: the rest of the screen is never read, and shows colour 0.
    std::vector<std::uint8_t> video(100 * kPitch + kPitch / 2, 3);
    Screen screen;
    screen.setColour(0, 1, 2, 3);
    screen.setColour(3, 63, 63, 63);
    ScreenConverter converter;
    converter.update(video.data(), video.size(), kPitch, screen.dac.data());
    EXPECT_EQ(pixelAt(converter, 639, 99), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(converter, 319, 100), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(converter, 320, 100), 0xFF04080Cu);
    EXPECT_EQ(pixelAt(converter, 0, 479), 0xFF04080Cu);
}

} // namespace
