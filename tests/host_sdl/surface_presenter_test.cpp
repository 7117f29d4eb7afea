// Presenting through the window's own pixels: after a whole redraw and after each change, the
// target holds the screen through the DAC, scaled and placed as the window shows it, and only
// the target rows of changed screen rows are reported.
#include "host/sdl/video/surface_presenter.h"
#include "pc/dac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr std::uint32_t kUntouched = 0x12345678u;

struct TargetCase {
    const char* name;
    int width, height;
    int padWords;           // target pitch past its width, in pixels
    std::size_t videoPitch; // the adapter's scan-line length
    PixelLayout layout;     // the surface's byte order
};

const TargetCase kTargets[] = {
    {"1x, tight", 640, 480, 0, 640, PixelLayout::Argb8888},
    {"1x, other byte order", 640, 480, 0, 640, PixelLayout::Abgr8888},
    {"2x, tight", 1280, 960, 0, 640, PixelLayout::Argb8888},
    {"2x, padded pitch, 1024-byte scan line", 1280, 960, 16, 1024, PixelLayout::Abgr8888},
    {"2x letterboxed in 1920x1080", 1920, 1080, 0, 640, PixelLayout::Argb8888},
    {"3x with an odd pitch", 1920, 1440, 3, 640, PixelLayout::Argb8888},
    {"4x on a HiDPI output", 2560, 1920, 0, 640, PixelLayout::Argb8888},
    {"1x centred in 1000x750", 1000, 750, 7, 800, PixelLayout::Argb8888},
    {"scaled down to 320x240", 320, 240, 0, 640, PixelLayout::Abgr8888},
    {"scaled down, bars above and below", 400, 480, 5, 640, PixelLayout::Argb8888},
};

// Screen rows written between presents, each list one present, in the columns
// [firstColumn, endColumn).
struct ChangeCase {
    const char* name;
    std::vector<std::vector<int>> presents;
    int firstColumn = 0;
    int endColumn = kScreenWidth;
};

const ChangeCase kChanges[] = {
    {"one glyph row at a time", {{7}, {8}, {9}}},
    {"a run and single rows", {{100, 101, 102, 479}, {0}}},
    {"the first and the last row", {{0, 479}}},
    {"a 16-row strip, then a row inside it",
     {{300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315}, {307}}},
    {"a typed glyph", {{436, 437, 438, 439, 440, 441, 442, 443}}, 323, 332},
    {"one pixel, then the first and the last column", {{50}, {51}}, 639, 640},
    {"the left edge", {{200, 201}}, 0, 1},
    {"an odd span", {{3}, {4, 5}}, 101, 318},
};

struct Screen {
    std::vector<std::uint8_t> video = std::vector<std::uint8_t>(kVideoMemoryBytes, 0);
    std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(kDacBytes, 0);
    std::size_t pitch;

    explicit Screen(std::size_t scanLine) : pitch(scanLine) {
        for (std::size_t entry = 0; entry < kDacEntries; ++entry) {
            dac[entry * 3] = static_cast<std::uint8_t>(entry % 64);
            dac[entry * 3 + 1] = static_cast<std::uint8_t>((entry / 4) % 64);
            dac[entry * 3 + 2] = static_cast<std::uint8_t>(63 - entry % 64);
        }
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                at(x, y) = static_cast<std::uint8_t>(x / 3 + y * 5);
            }
        }
    }
    std::uint8_t& at(int x, int y) { return video[static_cast<std::size_t>(y) * pitch + x]; }

    // What the pixel looks like through the DAC, worked out here rather than by the converter.
    std::uint32_t colour(int x, int y, PixelLayout layout) {
        const std::uint8_t index = at(x, y);
        const std::uint32_t red = dacComponentTo8Bits(dac[index * 3]);
        const std::uint32_t green = dacComponentTo8Bits(dac[index * 3 + 1]);
        const std::uint32_t blue = dacComponentTo8Bits(dac[index * 3 + 2]);
        return 0xFF000000u | (green << 8) |
               (layout == PixelLayout::Argb8888 ? (red << 16) | blue : (blue << 16) | red);
    }
};

struct Target {
    std::vector<std::uint32_t> words;
    PixelTarget view;
    Target(int width, int height, int padWords) {
        words.assign(static_cast<std::size_t>(width + padWords) * height, kUntouched);
        view = {reinterpret_cast<std::uint8_t*>(words.data()), width, height,
                static_cast<int>((width + padWords) * sizeof(std::uint32_t))};
    }
    std::uint32_t at(int x, int y) const {
        return words[static_cast<std::size_t>(y) * (view.pitchBytes / 4) + x];
    }
};

// Counts the target pixels that differ from the scaled screen (black around it, the padding
// past each row untouched); the first few are reported.
int mismatches(const Target& target, Screen& screen, PixelLayout layout) {
    const ViewportRect fit = fitScreen(target.view.width, target.view.height);
    std::vector<std::uint32_t> colours(std::size_t{kScreenWidth} * kScreenHeight);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            colours[static_cast<std::size_t>(y) * kScreenWidth + x] = screen.colour(x, y, layout);
        }
    }
    const int pitchWords = target.view.pitchBytes / 4;
    int wrong = 0;
    for (int y = 0; y < target.view.height; ++y) {
        const bool inFit = y >= fit.y && y < fit.y + fit.height;
        const std::uint32_t* screenRow =
            colours.data() +
            static_cast<std::size_t>(inFit ? (y - fit.y) * kScreenHeight / fit.height : 0) *
                kScreenWidth;
        const std::uint32_t* actual =
            target.words.data() + static_cast<std::size_t>(y) * pitchWords;
        for (int x = 0; x < pitchWords; ++x) {
            std::uint32_t expected = 0xFF000000u;
            if (x >= target.view.width) {
                expected = kUntouched;
            } else if (inFit && x >= fit.x && x < fit.x + fit.width) {
                expected = screenRow[(x - fit.x) * kScreenWidth / fit.width];
            }
            if (actual[x] != expected && ++wrong <= 3) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << actual[x]
                              << ", not " << expected;
            }
        }
    }
    return wrong;
}

// For each run of consecutive changed screen rows, the target rows that show one of them and the
// target columns that show one of the changed columns, found by looking at every target row and
// column.
std::vector<std::tuple<int, int, int, int>>
expectedRects(const ViewportRect& fit, std::vector<int> rows, int firstColumn, int endColumn) {
    int left = -1;
    int width = 0;
    for (int x = 0; x < fit.width; ++x) {
        const int column = x * kScreenWidth / fit.width;
        if (column >= firstColumn && column < endColumn) {
            left = left < 0 ? x : left;
            ++width;
        }
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::tuple<int, int, int, int>> rects;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1) {
            ++end;
        }
        int top = -1;
        int count = 0;
        for (int y = 0; y < fit.height; ++y) {
            const int row = y * kScreenHeight / fit.height;
            if (row >= rows[i] && row <= rows[end - 1]) {
                top = top < 0 ? y : top;
                ++count;
            }
        }
        if (count > 0 && width > 0) {
            rects.emplace_back(fit.x + left, fit.y + top, width, count);
        }
        i = end;
    }
    return rects;
}

std::vector<std::tuple<int, int, int, int>> tuplesOf(const std::vector<SDL_Rect>& rects) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (const SDL_Rect& rect : rects) {
        out.emplace_back(rect.x, rect.y, rect.w, rect.h);
    }
    return out;
}

TEST(SurfacePresenter, TheTargetShowsTheScaledScreenAfterEveryChange) {
    for (const TargetCase& t : kTargets) {
        SCOPED_TRACE(t.name);
        Screen screen(t.videoPitch);
        Target target(t.width, t.height, t.padWords);
        const ViewportRect fit = fitScreen(t.width, t.height);
        ScreenConverter converter;
        converter.setLayout(t.layout);
        converter.update(screen.video.data(), screen.video.size(), screen.pitch, screen.dac.data());
        std::vector<SDL_Rect> changed;
        targetClear(target.view);
        targetDrawRows(target.view, fit, converter.pixels(), {RowRun{0, kScreenHeight}}, changed);
        EXPECT_EQ(tuplesOf(changed), (std::vector<std::tuple<int, int, int, int>>{
                                         {fit.x, fit.y, fit.width, fit.height}}));
        EXPECT_EQ(mismatches(target, screen, t.layout), 0) << "after the whole redraw";

        // The changes follow each other on the same target, as presents do.
        std::uint8_t marker = 200;
        for (const ChangeCase& c : kChanges) {
            SCOPED_TRACE(c.name);
            for (const std::vector<int>& rows : c.presents) {
                for (int row : rows) {
                    // Every other pixel, and the span's last: each written one changes.
                    for (int x = c.firstColumn; x < c.endColumn; ++x) {
                        if ((x - c.firstColumn) % 2 == 0 || x == c.endColumn - 1) {
                            screen.at(x, row) =
                                static_cast<std::uint8_t>(screen.at(x, row) ^ marker);
                        }
                    }
                }
                marker = static_cast<std::uint8_t>(marker + 1);
                const std::vector<RowRun>& runs = converter.update(
                    screen.video.data(), screen.video.size(), screen.pitch, screen.dac.data());
                changed.clear();
                targetDrawRows(target.view, fit, converter.pixels(), runs, changed);
                EXPECT_EQ(tuplesOf(changed), expectedRects(fit, rows, c.firstColumn, c.endColumn));
                EXPECT_EQ(mismatches(target, screen, t.layout), 0) << "after a change";
            }
        }

        // A cycling palette: entries shown a few pixels at a time on every row, recoloured a
        // few at a time, again and again, once with a byte written as well; then a fade.
        for (int step = 0; step < 7; ++step) {
            SCOPED_TRACE("palette step " + std::to_string(step));
            for (int entry = 7 + step % 3; entry < 9 + step % 3; ++entry) {
                screen.dac[static_cast<std::size_t>(entry) * 3] =
                    static_cast<std::uint8_t>(40 + step);
            }
            if (step == 4) {
                screen.at(600, 333) = 7;
            }
            if (step == 6) {
                for (std::uint8_t& component : screen.dac) {
                    component = static_cast<std::uint8_t>(component / 2);
                }
            }
            const std::vector<RowRun>& runs = converter.update(
                screen.video.data(), screen.video.size(), screen.pitch, screen.dac.data());
            changed.clear();
            // With the converter: the rows it recoloured in a few columns are drawn in those,
            // from their indices; its pixels are right elsewhere.
            targetDrawRows(target.view, fit, converter, runs, changed);
            EXPECT_FALSE(changed.empty());
            EXPECT_EQ(mismatches(target, screen, t.layout), 0) << "after a recolour";
        }
        // A few entries turn once more, then fourteen others (too many to add to them, so each
        // row's columns are listed for those alone); then the whole screen is drawn again (an
        // exposure): what the recolours drew from the indices alone is in the converter's pixels.
        for (const auto& [first, end] : {std::pair{7, 9}, std::pair{20, 34}}) {
            for (int entry = first; entry < end; ++entry) {
                screen.dac[static_cast<std::size_t>(entry) * 3] =
                    static_cast<std::uint8_t>(63 - entry);
            }
            const std::vector<RowRun>& runs = converter.update(
                screen.video.data(), screen.video.size(), screen.pitch, screen.dac.data());
            changed.clear();
            targetDrawRows(target.view, fit, converter, runs, changed);
            EXPECT_EQ(mismatches(target, screen, t.layout), 0) << "after a recolour";
        }
        targetClear(target.view);
        targetDrawRows(target.view, fit, converter.pixels(), {RowRun{0, kScreenHeight}}, changed);
        EXPECT_EQ(mismatches(target, screen, t.layout), 0) << "after the whole redraw";
    }
}

TEST(SurfacePresenter, AFitOutsideTheTargetDrawsNothing) {
    Target target(640, 480, 0);
    std::vector<std::uint32_t> screen(std::size_t{kScreenWidth} * kScreenHeight, 0xFFFFFFFFu);
    std::vector<SDL_Rect> changed;
    const ViewportRect tooLarge[] = {{0, 0, 1280, 960}, {1, 0, 640, 480}, {0, 0, 0, 0}};
    for (const ViewportRect& fit : tooLarge) {
        targetDrawRows(target.view, fit, screen.data(), {RowRun{0, kScreenHeight}}, changed);
    }
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(target.at(0, 0), kUntouched);
    EXPECT_EQ(target.at(639, 479), kUntouched);
}

TEST(SurfacePresenter, TakesOnly32BitRgbSurfacesAsTheyAre) {
    const std::pair<Uint32, std::optional<PixelLayout>> cases[] = {
        {SDL_PIXELFORMAT_RGB888, PixelLayout::Argb8888},
        {SDL_PIXELFORMAT_ARGB8888, PixelLayout::Argb8888},
        {SDL_PIXELFORMAT_BGR888, PixelLayout::Abgr8888},
        {SDL_PIXELFORMAT_ABGR8888, PixelLayout::Abgr8888},
        {SDL_PIXELFORMAT_RGB565, std::nullopt},
        {SDL_PIXELFORMAT_RGB24, std::nullopt},
        {SDL_PIXELFORMAT_RGBA8888, std::nullopt}, // alpha in the low byte: colours shifted
        {SDL_PIXELFORMAT_INDEX8, std::nullopt},
    };
    for (const auto& [format, layout] : cases) {
        EXPECT_EQ(surfaceLayoutFor(format), layout) << SDL_GetPixelFormatName(format);
    }
}

TEST(SurfacePresenter, KnowsTheRasterizersThatRunOnTheCpu) {
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI Software Rasterizer", true},
        {"SWR (LLVM 11.0.1, 256 bits)", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& [name, software] : cases) {
        EXPECT_EQ(glRendererIsSoftware(name), software) << (name != nullptr ? name : "null");
    }
}

} // namespace
