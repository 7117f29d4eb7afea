/*
 * Scales the 640x480 screen by nearest neighbour into 32-bit pixels in memory, and tells which
 * surface formats and renderers call for drawing that way. Both targetDrawRows overloads end in
 * drawRuns, which clips each run, maps it to target rows and columns, and picks the cheapest way
 * to fill each row. Rectangles are appended to the caller's list, which is not emptied here.
 * Drawing stays inside the fitted rectangle, so the bars around it keep what targetClear put
 * there.
 */
#include "host/sdl/video/surface_presenter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace {

constexpr unsigned kGlRenderer = 0x1F01; // glGetString's name for the rasterizer
using GlGetString = const unsigned char* (*)(unsigned);

std::uint32_t* targetRow(const PixelTarget& target, int y) {
    // The pitch counts bytes and may exceed the width's own, so the step is taken on the byte
    // pointer before the cast.
    return reinterpret_cast<std::uint32_t*>(target.pixels +
                                            static_cast<std::ptrdiff_t>(y) * target.pitchBytes);
}

// A whole scale known at compile time, so the compiler writes each pixel's copies at once.
template <int kScale>
void drawSpanScaled(std::uint32_t* out, const std::uint32_t* in, int first, int end) {
    for (int x = first; x < end; ++x) {
        for (int copy = 0; copy < kScale; ++copy) {
            // Both pointers start at column 0 of their rows: at scale 3, screen column 5 fills
            // target columns 15 to 17.
            out[x * kScale + copy] = in[x];
        }
    }
}

// Draws the target columns [left, right) of a row, the screen row being `in`.
void drawRow(std::uint32_t* out, const std::uint32_t* in, int fitWidth, int left, int right) {
    // drawRuns turns away widths of zero or less, so a multiple of kScreenWidth gives a scale of
    // at least 1 to divide by.
    if (fitWidth % kScreenWidth == 0) {
        // Whole scales: the span starts and ends on whole screen pixels.
        const int scale = fitWidth / kScreenWidth;
        const int first = left / scale;
        const int end = right / scale;
        if (scale == 1) {
            std::memcpy(out + first, in + first,
                        static_cast<std::size_t>(end - first) * sizeof(std::uint32_t));
        } else if (scale == 2) {
            drawSpanScaled<2>(out, in, first, end);
        } else if (scale == 3) {
            drawSpanScaled<3>(out, in, first, end);
        } else {
            for (int x = first; x < end; ++x) {
                std::fill_n(out + static_cast<std::ptrdiff_t>(x) * scale, scale, in[x]);
            }
        }
    } else {
        for (int x = left; x < right; ++x) {
            // At a width of 960, target columns 3, 4 and 5 take screen columns 2, 2 and 3. The
            // product is widened to 64 bits before the division.
            out[x] = in[static_cast<std::int64_t>(x) * kScreenWidth / fitWidth];
        }
    }
}

// Draws the screen columns of a row that the converter recoloured alone, each where it shows in
// the target columns [left, right), straight from the row's indices.
void drawColumns(std::uint32_t* out, const ScreenConverter& screen, int row, int fitWidth, int left,
                 int right, std::span<const std::uint16_t> columns) {
    const std::uint8_t* indices = screen.shownRow(row);
    const std::array<std::uint32_t, kDacEntries>& colours = screen.colours();
    // Whole scales, the server's own 640x480 among them: a column's pixels without a division.
    if (fitWidth % kScreenWidth == 0) {
        const int scale = fitWidth / kScreenWidth;
        for (const std::uint16_t x : columns) {
            std::fill_n(out + static_cast<std::ptrdiff_t>(x) * scale, scale, colours[indices[x]]);
        }
        return;
    }
    for (const std::uint16_t x : columns) {
        // The span runs up to where the next screen column starts. Scaled down it can be empty: at
        // a width of 320, target column 1 shows screen column 2, so screen column 1 is skipped.
        const int first = std::max(left, firstTargetAtOrAfter(x, fitWidth, kScreenWidth));
        const int end = std::min(right, firstTargetAtOrAfter(x + 1, fitWidth, kScreenWidth));
        if (end > first) {
            std::fill(out + first, out + end, colours[indices[x]]);
        }
    }
}

// With the converter, its rows recoloured in a few columns are drawn from its indices.
void drawRuns(const PixelTarget& target, const ViewportRect& fit, const std::uint32_t* screen,
              const std::vector<RowRun>& runs, std::vector<SDL_Rect>& changed,
              const ScreenConverter* converted) {
    // The writes below are not checked against the target again, so a fit that is empty or reaches
    // outside it draws nothing and reports nothing.
    if (fit.width <= 0 || fit.height <= 0 || fit.x < 0 || fit.y < 0 ||
        fit.x + fit.width > target.width || fit.y + fit.height > target.height) {
        return;
    }
    for (const RowRun& run : runs) {
        const int firstRow = std::clamp(run.firstRow, 0, int{kScreenHeight});
        // The end is clamped from firstRow upwards, so a run with no rows, or one wholly off the
        // screen, becomes empty rather than reversed.
        const int endRow = std::clamp(run.firstRow + run.rowCount, firstRow, int{kScreenHeight});
        const int firstColumn = std::clamp(run.firstColumn, 0, int{kScreenWidth});
        const int endColumn =
            std::clamp(run.firstColumn + run.columnCount, firstColumn, int{kScreenWidth});
        const int top = firstTargetAtOrAfter(firstRow, fit.height, kScreenHeight);
        const int bottom = firstTargetAtOrAfter(endRow, fit.height, kScreenHeight);
        const int left = firstTargetAtOrAfter(firstColumn, fit.width, kScreenWidth);
        const int right = firstTargetAtOrAfter(endColumn, fit.width, kScreenWidth);
        if (bottom <= top || right <= left) {
            continue; // a scaled-down screen shows none of it
        }
        // The screen row that the target row just above holds complete between left and right, or
        // -1 when there is none to copy.
        int drawnRow = -1;
        for (int y = top; y < bottom; ++y) {
            // At a height of 960, target rows 4 and 5 both give screen row 2: the first is drawn,
            // the second copied from it.
            const int row =
                static_cast<int>(static_cast<std::int64_t>(y) * kScreenHeight / fit.height);
            std::uint32_t* out = targetRow(target, fit.y + y) + fit.x;
            const std::span<const std::uint16_t> columns = converted != nullptr
                                                               ? converted->sparseColumns(row)
                                                               : std::span<const std::uint16_t>{};
            if (!columns.empty()) {
                drawColumns(out, *converted, row, fit.width, left, right, columns);
                drawnRow = -1; // the row above holds only the columns drawn
            } else if (row == drawnRow) {
                // A scaled-up row: the target row above holds the same pixels.
                std::memcpy(out + left, targetRow(target, fit.y + y - 1) + fit.x + left,
                            static_cast<std::size_t>(right - left) * sizeof(std::uint32_t));
            } else {
                drawRow(out, screen + static_cast<std::size_t>(row) * kScreenWidth, fit.width, left,
                        right);
                drawnRow = row;
            }
        }
        // The rectangle is in target coordinates and spans the whole run, even where only a few
        // columns of its rows were drawn.
        changed.push_back({fit.x + left, fit.y + top, right - left, bottom - top});
    }
}

} // namespace

void targetClear(const PixelTarget& target) {
    for (int y = 0; y < target.height; ++y) {
        // The top byte is alpha in both layouts surfaceLayoutFor can return, so this word is
        // opaque black in either.
        std::fill_n(targetRow(target, y), target.width, 0xFF000000u);
    }
}

void targetDrawRows(const PixelTarget& target, const ViewportRect& fit, const std::uint32_t* screen,
                    const std::vector<RowRun>& runs, std::vector<SDL_Rect>& changed) {
    drawRuns(target, fit, screen, runs, changed, nullptr);
}

void targetDrawRows(const PixelTarget& target, const ViewportRect& fit,
                    const ScreenConverter& converted, const std::vector<RowRun>& runs,
                    std::vector<SDL_Rect>& changed) {
    drawRuns(target, fit, converted.convertedPixels(), runs, changed, &converted);
}

std::optional<PixelLayout> surfaceLayoutFor(Uint32 pixelFormat) {
    switch (pixelFormat) {
    case SDL_PIXELFORMAT_ARGB8888:
    // SDL's RGB888 and BGR888 are also 32 bits wide, with the top byte unused and the colours
    // placed as in their alpha counterparts.
    case SDL_PIXELFORMAT_RGB888:
        return PixelLayout::Argb8888;
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_BGR888:
        return PixelLayout::Abgr8888;
    default:
        return std::nullopt;
    }
}

bool glRendererIsSoftware(const char* glRenderer) {
    if (glRenderer == nullptr) {
        return false;
    }
    static constexpr const char* kSoftwareNames[] = {"llvmpipe", "softpipe", "Software Rasterizer",
                                                     "SWR", "Basic Render Driver"};
    // The names are sought anywhere in the string, case included, since drivers add details such
    // as the CPU's vector width around them.
    return std::any_of(std::begin(kSoftwareNames), std::end(kSoftwareNames),
                       [&](const char* name) { return std::strstr(glRenderer, name) != nullptr; });
}

bool rendererIsSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    // Wherever the question cannot be answered the result is false, and choosePresenter then keeps
    // the renderer it made.
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return false;
    }
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    // glGetString describes the current context, so without one there is nothing to ask. Comparing
    // six characters lets "opengles2" match too.
    if (std::strncmp(info.name, "opengl", 6) != 0 || SDL_GL_GetCurrentContext() == nullptr) {
        return false; // OpenGL and OpenGL ES; other renderers are the platform's GPU APIs
    }
    const auto getString = reinterpret_cast<GlGetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) {
        return false;
    }
    return glRendererIsSoftware(reinterpret_cast<const char*>(getString(kGlRenderer)));
}
