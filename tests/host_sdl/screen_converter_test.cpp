/*
 * Checks the conversion of a 640 by 480 screen of colour indices into 32-bit pixels, and above all
 * how little of it each update redoes. The tests write indices into video memory and 6-bit colours
 * into the DAC bytes, call update, and compare the runs it returns with those expected. The
 * converter remembers what it saw last, so the steps within a test build on each other and cannot
 * be reordered. Pixels are checked as well, since a run that is too small would leave old colours
 * behind.
 */
#include "host/shared/screen_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <tuple>
#include <vector>

namespace {

// Bytes from the start of one row to the next. Here it equals the visible width, so rows follow
// each other without padding; one test below uses a wider pitch.
constexpr std::size_t kPitch = kScreenWidth;

// The input of an update: one colour index per byte of video memory, and three bytes per DAC
// entry. Both start as zeros, so every pixel shows entry 0, which is black.
struct Screen {
    std::vector<std::uint8_t> video = std::vector<std::uint8_t>(kVideoMemoryBytes, 0);
    std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(kDacBytes, 0);

    // Components are 6-bit, 0 to 63. Nothing reaches the converter until the next update, which
    // has to notice the change by itself.
    void setColour(int entry, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        dac[entry * 3] = red;
        dac[entry * 3 + 1] = green;
        dac[entry * 3 + 2] = blue;
    }
};

// Keeps only the rows of each run, for the tests that do not look at columns.
std::vector<std::pair<int, int>> runsOf(const std::vector<RowRun>& runs) {
    std::vector<std::pair<int, int>> out;
    for (const RowRun& run : runs) {
        out.emplace_back(run.firstRow, run.rowCount);
    }
    return out;
}

// The output is packed at the screen width whatever the pitch of the video memory, so the row is
// multiplied by kScreenWidth and not by the pitch.
std::uint32_t pixelAt(const ScreenConverter& converter, int x, int y) {
    return converter.pixels()[static_cast<std::size_t>(y) * kScreenWidth + x];
}

TEST(ScreenConverter, ConvertsOnlyTheRowsThatChanged) {
    Screen screen;
    screen.setColour(7, 63, 32, 1);
    ScreenConverter converter;
    // Reads the screen as it stands at each call and passes no candidate rows, so changes on any
    // visible row are found.
    const auto update = [&] {
        return runsOf(
            converter.update(screen.video.data(), screen.video.size(), kPitch, screen.dac.data()));
    };
    using Runs = std::vector<std::pair<int, int>>;

    EXPECT_EQ(update(), (Runs{{0, 480}})) << "the first update converts everything";
    EXPECT_EQ(update(), Runs{}) << "nothing changed";

    // Rows 100, 101 and 102 change in different columns and still join into one run of three,
    // while rows 7 and 479 stay runs of their own.
    screen.video[7 * kPitch + 639] = 7;
    screen.video[100 * kPitch] = 7;
    screen.video[101 * kPitch + 5] = 7;
    screen.video[102 * kPitch + 6] = 7;
    screen.video[479 * kPitch + 320] = 7;
    EXPECT_EQ(update(), (Runs{{7, 1}, {100, 3}, {479, 1}}));
    // Each 6-bit component widens to 8 bits: 63 gives 0xFF, 32 gives 0x82 and 1 gives 0x04, under
    // an opaque alpha.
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

    // No row is converted for this colour, but it must still be taken in: the pixel written next
    // shows it with no further DAC change.
    screen.setColour(9, 1, 2, 3);
    EXPECT_EQ(update(), Runs{}) << "a colour no row shows";
    screen.video[300 * kPitch + 1] = 9;
    EXPECT_EQ(update(), (Runs{{300, 1}}));
    EXPECT_EQ(pixelAt(converter, 1, 300), 0xFF04080Cu) << "drawn in the colour set before";

    screen.setColour(0, 0, 0, 63);
    EXPECT_EQ(update(), (Runs{{0, 480}})) << "every row shows colour 0 somewhere";
    EXPECT_EQ(pixelAt(converter, 0, 0), 0xFF0000FFu);

    // Rows 0 and 200 already hold only colour 0, so filling them again changes nothing. The other
    // rows form two runs, 1 to 199 and 201 to 479, which is 199 and 279 rows.
    for (int y = 0; y < kScreenHeight; ++y) { // colour 7 everywhere but rows 0 and 200
        std::fill_n(screen.video.begin() + static_cast<std::ptrdiff_t>(y) * kPitch, kScreenWidth,
                    static_cast<std::uint8_t>(y == 0 || y == 200 ? 0 : 7));
    }
    EXPECT_EQ(update(), (Runs{{1, 199}, {201, 279}}));
    screen.setColour(7, 1, 1, 1);
    screen.setColour(9, 2, 2, 2);
    EXPECT_EQ(update(), (Runs{{1, 199}, {201, 279}})) << "9 is no longer shown";

    // Neither memory nor DAC has changed since the last update, so the full run comes from
    // invalidate alone.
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

    // Row 50 lies outside the candidates 100 to 109, so its change goes unseen at first. It is not
    // lost: the next update that has row 50 among its candidates reports it, and leaves out row
    // 105, which is already converted.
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

    // A new byte and a new colour arrive together. Row 200 joins the run list because it is a
    // candidate, rows 50 and 105 because they were already known to show entry 2.
    screen.video[200 * kPitch] = 2;
    screen.setColour(2, 30, 30, 30);
    EXPECT_EQ(update({200, 1}), (Runs{{50, 1}, {105, 1}, {200, 1}}));
    EXPECT_EQ(pixelAt(converter, 0, 200), 0xFF797979u);

    converter.setLayout(PixelLayout::Abgr8888);
    EXPECT_EQ(update({0, 0}), (Runs{{0, 480}})) << "a new layout converts everything";
}

// Each update's runs as (first row, rows, first column, columns).
std::vector<std::tuple<int, int, int, int>> rectsOf(const std::vector<RowRun>& runs) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (const RowRun& run : runs) {
        out.emplace_back(run.firstRow, run.rowCount, run.firstColumn, run.columnCount);
    }
    return out;
}

struct PixelWrite {
    int x, y;
    std::uint8_t index;
};

// One update: bytes to write, perhaps an entry to recolour, and the runs expected. A run's columns
// reach from the first to the last one affected in any of its rows: changes at 5 and 20 in row 10
// and at 300 in row 11 give column 5 and a width of 300 - 5 + 1 = 296.
struct ColumnStep {
    const char* name;
    std::vector<PixelWrite> writes;
    int recolour = -1; // an entry given a new colour, or none
    std::vector<std::tuple<int, int, int, int>> runs;
};

// Steps on one screen, in order.
const ColumnStep kColumnSteps[] = {
    {"the first update converts everything", {}, -1, {{0, 480, 0, 640}}},
    {"one pixel", {{5, 10, 1}}, -1, {{10, 1, 5, 1}}},
    {"the same byte again is no change", {{5, 10, 1}}, -1, {}},
    {"two pixels of a row and one below: the run spans both rows' columns",
     {{5, 10, 2}, {20, 10, 2}, {300, 11, 2}},
     -1,
     {{10, 2, 5, 296}}},
    {"the first and the last column", {{0, 479, 1}, {639, 479, 1}}, -1, {{479, 1, 0, 640}}},
    {"colour 3 at both ends of a span", {{100, 200, 3}, {149, 200, 3}}, -1, {{200, 1, 100, 50}}},
    {"a recoloured entry: only the columns that show it", {}, 3, {{200, 1, 100, 50}}},
    {"a recoloured entry and a changed byte in one row: both",
     {{400, 200, 4}},
     3,
     {{200, 1, 100, 301}}},
    {"a recoloured entry on rows outside the candidates too", {}, 2, {{10, 2, 5, 296}}},
    {"the same entry recoloured twice in a row", {}, 3, {{200, 1, 100, 50}}},
    {"and again", {}, 3, {{200, 1, 100, 50}}},
    {"that entry written further along its row", {{500, 200, 3}}, -1, {{200, 1, 500, 1}}},
    {"and recoloured again: the row's new columns count", {}, 3, {{200, 1, 100, 401}}},
};

// The pixels that do not show their index through the DAC (ARGB), worked out here.
int wrongPixels(const Screen& screen, const ScreenConverter& converter) {
    // Goes over the whole screen, not just the reported runs, so a pixel left stale outside them
    // is counted. It suits only a converter fed at kPitch and still on the ARGB layout.
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint8_t* rgb = screen.dac.data() + 3 * screen.video[y * kPitch + x];
            const std::uint32_t expected =
                0xFF000000u | (std::uint32_t{dacComponentTo8Bits(rgb[0])} << 16) |
                (std::uint32_t{dacComponentTo8Bits(rgb[1])} << 8) | dacComponentTo8Bits(rgb[2]);
            wrong += pixelAt(converter, x, y) != expected ? 1 : 0;
        }
    }
    return wrong;
}

TEST(ScreenConverter, GivesTheColumnsEachRunChangedIn) {
    Screen screen;
    ScreenConverter converter;
    // Grows with each recolouring, so an entry never gets the colour it already has. It starts at
    // 1 because the DAC begins as zeros, and a shade of 0 would be no change.
    int shade = 1;
    for (const ColumnStep& step : kColumnSteps) {
        SCOPED_TRACE(step.name);
        for (const PixelWrite& write : step.writes) {
            screen.video[static_cast<std::size_t>(write.y) * kPitch + write.x] = write.index;
        }
        if (step.recolour >= 0) {
            screen.setColour(step.recolour, static_cast<std::uint8_t>(shade),
                             static_cast<std::uint8_t>(shade), 0);
            ++shade;
        }
        // Only the rows written are candidates, as the bank window would tell.
        RowRun candidates{0, 0};
        // The candidates span the first to the last row written: rows 10 and 11 give {10, 2}.
        // Without writes they stay empty, and any run must then come from a recoloured entry or
        // from the first update.
        if (!step.writes.empty()) {
            int first = kScreenHeight;
            int last = 0;
            for (const PixelWrite& write : step.writes) {
                first = std::min(first, write.y);
                last = std::max(last, write.y);
            }
            candidates = {first, last - first + 1};
        }
        const auto runs = rectsOf(converter.update(screen.video.data(), screen.video.size(), kPitch,
                                                   screen.dac.data(), candidates));
        EXPECT_EQ(runs, step.runs);
        EXPECT_EQ(wrongPixels(screen, converter), 0) << "every pixel shows its colour";
    }
}

// A ramp of nine entries turned one step at a time, as the typewriter does, among other
// changes. Row 10 shows the ramp in a few columns and entry 5 once; row 11 shows the ramp once.
struct RampStep {
    // An empty column list has two meanings: the row was not converted, as row 11 when only entry
    // 5 changes, or it was converted across, as row 10 when a byte of it changes. The pixel check
    // covers both.
    const char* name;
    std::vector<PixelWrite> writes;
    std::vector<int> recolour; // entries given new colours; 80 alone turns the ramp
    std::vector<int> sparse10;
    std::vector<int> sparse11;
};

const RampStep kRampSteps[] = {
    {"the ramp turns: only its pixels", {}, {80}, {3, 4, 100, 600}, {7}},
    {"entry 5 too, on row 10 alone: kept with the ramp", {}, {5}, {3, 4, 100, 300, 600}, {}},
    {"the ramp turns again: the kept columns", {}, {80}, {3, 4, 100, 300, 600}, {7}},
    {"a byte of row 10 written as it turns: the row converts across",
     {{200, 10, 83}},
     {80},
     {},
     {7}},
    {"the next turn: row 10 looked at again", {}, {80}, {3, 4, 100, 200, 600}, {7}},
    {"a fade of every entry converts straight through", {}, {-1}, {}, {}},
    {"and the ramp turns after it", {}, {80}, {3, 4, 100, 200, 600}, {7}},
    {"seventeen entries at once are a fade",
     {},
     {5, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95},
     {},
     {}},
};

std::vector<int> sparseOf(const ScreenConverter& converter, int row) {
    // Copied into a vector because std::span has no equality operator for the test to use.
    const std::span<const std::uint16_t> columns = converter.sparseColumns(row);
    return std::vector<int>(columns.begin(), columns.end());
}

TEST(ScreenConverter, ATurningRampConvertsOnlyThePixelsThatShowIt) {
    Screen screen;
    // The nine entries 80 to 88 all get different colours, so every turn of the ramp changes each
    // of them.
    for (int step = 0; step < 9; ++step) {
        screen.setColour(80 + step, static_cast<std::uint8_t>(step * 7), 9,
                         static_cast<std::uint8_t>(63 - step * 7));
    }
    screen.setColour(5, 1, 2, 3);
    for (const PixelWrite& write : std::vector<PixelWrite>{
             {3, 10, 80}, {4, 10, 81}, {100, 10, 82}, {300, 10, 5}, {600, 10, 88}, {7, 11, 84}}) {
        screen.video[static_cast<std::size_t>(write.y) * kPitch + write.x] = write.index;
    }
    ScreenConverter converter;
    // The first update converts everything, so it is spent here and the steps start from a known
    // screen.
    converter.update(screen.video.data(), screen.video.size(), kPitch, screen.dac.data());
    int shade = 0;
    for (const RampStep& step : kRampSteps) {
        SCOPED_TRACE(step.name);
        RowRun candidates{0, 0};
        for (const PixelWrite& write : step.writes) {
            screen.video[static_cast<std::size_t>(write.y) * kPitch + write.x] = write.index;
            // Holds the row of the last write only, which is enough while a step writes at most
            // one pixel.
            candidates = {write.y, 1};
        }
        for (const int entry : step.recolour) {
            // Moving by three bytes shifts whole colours: 80 takes the colour of 81, and 88 that
            // of 80. In the step with seventeen entries the ramp turns too, then 81 to 88 are
            // overwritten, so all seventeen still change.
            if (entry == 80) {
                std::uint8_t* ramp = screen.dac.data() + 80 * 3;
                std::rotate(ramp, ramp + 3, ramp + 9 * 3);
            } else if (entry < 0) {
                for (std::uint8_t& component : screen.dac) {
                    // Wraps 63 to 0, which keeps components within 6 bits and changes every entry.
                    component = static_cast<std::uint8_t>((component + 1) % 64);
                }
            } else {
                screen.setColour(entry, static_cast<std::uint8_t>(++shade), 0, 0);
            }
        }
        converter.update(screen.video.data(), screen.video.size(), kPitch, screen.dac.data(),
                         candidates);
        EXPECT_EQ(sparseOf(converter, 10), step.sparse10);
        EXPECT_EQ(sparseOf(converter, 11), step.sparse11);
        EXPECT_EQ(wrongPixels(screen, converter), 0) << "every pixel shows its colour";
    }
}

TEST(ScreenConverter, GivesThePixelLayoutTheTextureTakes) {
    Screen screen;
    screen.setColour(5, 63, 32, 1);
    screen.video[0] = 5;
    ScreenConverter converter;
    converter.update(screen.video.data(), screen.video.size(), kPitch, screen.dac.data());
    EXPECT_EQ(pixelAt(converter, 0, 0), 0xFFFF8204u);
    // Red and blue trade places, 0xFFFF8204 becoming 0xFF0482FF. Pixels made in the old layout are
    // all wrong now, so the whole screen converts although no input changed.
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

    // This byte is at offset 5123, which at a pitch of 640 would be column 3 of row 8. Only the
    // wide pitch puts it on row 5.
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
    // The memory holds 64320 bytes, and 100 * 640 + 320 is 64320. Column 319 of row 100 is
    // therefore the last pixel read from it, and column 320 the first to show colour 0.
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
