#include "host/sdl/video/window.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "pc/adapter.h"
#include "pc/bios.h"
#include "pc/little_endian.h"

namespace {

struct FitCase {
    int outputWidth, outputHeight;
    int x, y, width, height;
};

const FitCase kFitCases[] = {
    {640, 480, 0, 0, 640, 480},
    {1280, 960, 0, 0, 1280, 960},
    {1920, 1080, 320, 60, 1280, 960},   // 2.25 fits: the whole 2x, centred
    {2560, 1440, 320, 0, 1920, 1440},   // 3x
    {3840, 2160, 640, 120, 2560, 1920}, // 4x, a HiDPI output
    {1000, 750, 180, 135, 640, 480},    // 1.56: 1x stays sharp
    {641, 2000, 0, 760, 640, 480},
    {320, 240, 0, 0, 320, 240}, // smaller than 1x: scaled down, 4:3 kept
    {400, 480, 0, 90, 400, 300},
    {800, 300, 200, 0, 400, 300},
    {0, 0, 0, 0, 0, 0},
};

TEST(WindowFit, LargestWholeScaleThatFitsElseAspectKept) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(::testing::Message() << c.outputWidth << "x" << c.outputHeight);
        const ViewportRect rect = fitScreen(c.outputWidth, c.outputHeight);
        EXPECT_EQ(std::tie(rect.x, rect.y, rect.width, rect.height),
                  std::tie(c.x, c.y, c.width, c.height));
    }
}

// Every output pixel of the fit maps back to the screen pixel the presenters draw there, so a
// click lands on what it shows; the bars map to nothing.
TEST(WindowFit, AnOutputPixelMapsBackToTheScreenPixelDrawnThere) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(::testing::Message() << c.outputWidth << "x" << c.outputHeight);
        for (int y = 0; y < c.outputHeight; y += 7) {
            for (int x = 0; x < c.outputWidth; x += 5) {
                const std::optional<ScreenPoint> point =
                    screenPixelAt(x, y, c.outputWidth, c.outputHeight);
                const bool inFit = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
                ASSERT_EQ(point.has_value(), inFit) << x << "," << y;
                if (!point) {
                    continue;
                }
                ASSERT_LE(firstTargetAtOrAfter(point->x, c.width, kScreenWidth), x - c.x);
                ASSERT_GT(firstTargetAtOrAfter(point->x + 1, c.width, kScreenWidth), x - c.x);
                ASSERT_LE(firstTargetAtOrAfter(point->y, c.height, kScreenHeight), y - c.y);
                ASSERT_GT(firstTargetAtOrAfter(point->y + 1, c.height, kScreenHeight), y - c.y);
            }
        }
    }
}

struct PointCase {
    int outputWidth, outputHeight, x, y;
    std::optional<ScreenPoint> point;
};

const PointCase kPointCases[] = {
    {1920, 1080, 320, 60, ScreenPoint{0, 0}}, // the fit's corners on a full-screen output
    {1920, 1080, 1599, 1019, ScreenPoint{639, 479}},
    {1920, 1080, 319, 60, std::nullopt}, // the bars
    {1920, 1080, 320, 59, std::nullopt},
    {1920, 1080, 1600, 500, std::nullopt},
    {1920, 1080, 500, 1020, std::nullopt},
    {1000, 750, 248, 531, ScreenPoint{68, 396}},
    {320, 240, 319, 239, ScreenPoint{638, 478}},
    {-1, 480, 0, 0, std::nullopt},
};

TEST(WindowFit, TheScreenPixelUnderAnOutputPixel) {
    for (const PointCase& c : kPointCases) {
        SCOPED_TRACE(::testing::Message()
                     << c.outputWidth << "x" << c.outputHeight << " at " << c.x << "," << c.y);
        EXPECT_EQ(screenPixelAt(c.x, c.y, c.outputWidth, c.outputHeight), c.point);
    }
}

TEST(WindowFit, OpensAtTwiceTheSizeWhenTheDesktopHasRoom) {
    EXPECT_EQ(initialWindowScale(1920, 1050), 2);
    EXPECT_EQ(initialWindowScale(1400, 1010), 2);
    EXPECT_EQ(initialWindowScale(1280, 1024), 1); // no room for the window's frame
    EXPECT_EQ(initialWindowScale(1366, 728), 1);
    EXPECT_EQ(initialWindowScale(2560, 1000), 1);
}

struct BankCase {
    std::uint64_t windowStart, pitch;
    int firstRow, rowCount;
};

const BankCase kBankCases[] = {
    {0, 640, 0, 103},          // bytes 0-65535: rows 0-102 (row 102 starts at 65280)
    {65536, 640, 102, 103},    // row 102 straddles banks 0 and 1
    {4 * 65536, 640, 409, 71}, // the last bank of the screen, cut at row 479
    {5 * 65536, 640, 0, 0},    // below the screen
    {0, 1024, 0, 64},          // a 1024-byte pitch: 64 rows a bank
    {65536, 1024, 64, 64},
    {4096, 640, 6, 103}, // a 4 KB granularity: rows 6 (from 3840) to 108
    {kVideoMemoryBytes, 640, 0, 0},
    {0, 0, 0, 0},
};

TEST(WindowFit, RowsUnderTheBankWindowAreTheOnesItCanHaveWritten) {
    for (const BankCase& c : kBankCases) {
        SCOPED_TRACE(::testing::Message() << c.windowStart << " pitch " << c.pitch);
        const RowRun rows = rowsUnderBankWindow(c.windowStart, c.pitch);
        EXPECT_EQ(std::tie(rows.firstRow, rows.rowCount), std::tie(c.firstRow, c.rowCount));
    }
}

// Moves a window through the far call the mode information gives, as the program does.
void moveWindow(int window, std::uint16_t position) {
    std::array<std::uint8_t, 256> info{};
    Registers query;
    query.ax = kVbeReturnModeInfo;
    query.cx = 0x101;
    query.esdi = info.data();
    videoInterrupt(query);
    ASSERT_EQ(query.ax, kVbeSuccess);
    Registers registers;
    registers.bx = static_cast<std::uint16_t>(kVbeWindowFunctionSet | window);
    registers.dx = position;
    farCall(readLe32(info.data() + 12), registers);
    ASSERT_EQ(registers.ax, kVbeSuccess);
}

TEST(WindowFit, RowsWrittenSinceALookAreUnderTheBanksTheWindowReached) {
    adapterConfigure(AdapterParameters{}); // 64 KB banks, a 640-byte scan line
    const auto rows = [](std::uint64_t look) {
        const RowRun run = rowsWrittenSince(look);
        return std::pair{run.firstRow, run.rowCount};
    };
    using Rows = std::pair<int, int>;
    EXPECT_EQ(rows(kNoLook), (Rows{0, 480})) << "before any look";
    std::uint64_t look = adapterWindowMoves();
    EXPECT_EQ(rows(look), (Rows{0, 103})) << "bank 0, where the window is";
    moveWindow(0, 4);
    moveWindow(0, 3);
    EXPECT_EQ(rows(look), (Rows{0, 480})) << "banks 0 to 4, one run over them";
    look = adapterWindowMoves();
    EXPECT_EQ(rows(look), (Rows{307, 103})) << "bank 3 only";
    moveWindow(0, 4);
    EXPECT_EQ(rows(look), (Rows{307, 173})) << "banks 3 and 4";
    look = adapterWindowMoves();
    moveWindow(1, 0);
    EXPECT_EQ(rows(look), (Rows{409, 71})) << "window B writes nothing";
    adapterConfigure(AdapterParameters{});
    EXPECT_EQ(rows(look), (Rows{0, 480})) << "a mode set can change every row";
}

} // namespace
