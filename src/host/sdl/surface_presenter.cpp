/*
 * Scales a picture of 32-bit words into pixel memory by repeating or skipping pixels, touching
 * only the target rows that show changed screen rows and reporting the rectangles it wrote. Two
 * further questions are answered here: which of the two word layouts an SDL pixel format takes,
 * and whether a renderer draws in software. The drawing functions keep no state between calls.
 */
#include "host/sdl/surface_presenter.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kGlRenderer = 0x1F01; // glGetString's name for the rasterizer
using GlGetString = const unsigned char* (*)(unsigned);

// The pitch is in bytes and may exceed the width's four bytes a pixel, so the offset is added
// before the cast to words.
std::uint32_t* targetRow(const PixelTarget& target, int y) {
    return reinterpret_cast<std::uint32_t*>(target.pixels + std::ptrdiff_t(y) * target.pitchBytes);
}

// The first target row (from the top of fit) that shows screen row `row` or one below it.
int firstTargetRowAtOrBelow(int row, int fitHeight) {
    // Rounds up, the counterpart of the rounding down in targetDrawRows. For a screen of 200 rows
    // fitted to 500, row 1 gives (500 + 199) / 200 = 3: target row 3 shows 3 * 200 / 500 = 1,
    // while target row 2 still shows row 0.
    return int((std::int64_t(row) * fitHeight + kScreenHeight - 1) / kScreenHeight);
}

// A whole scale known at compile time, so the compiler writes each pixel's copies at once.
template <int kScale> void drawRowScaled(std::uint32_t* out, const std::uint32_t* in) {
    for (int x = 0; x < kScreenWidth; ++x) {
        for (int copy = 0; copy < kScale; ++copy) {
            out[x * kScale + copy] = in[x];
        }
    }
}

void drawRow(std::uint32_t* out, const std::uint32_t* in, int fitWidth) {
    if (fitWidth == kScreenWidth) {
        std::memcpy(out, in, kScreenWidth * sizeof(std::uint32_t));
    } else if (fitWidth == 2 * kScreenWidth) {
        drawRowScaled<2>(out, in);
    } else if (fitWidth == 3 * kScreenWidth) {
        drawRowScaled<3>(out, in);
    } else if (fitWidth % kScreenWidth == 0) {
        const int scale = fitWidth / kScreenWidth;
        for (int x = 0; x < kScreenWidth; ++x) {
            std::fill_n(out + std::ptrdiff_t(x) * scale, scale, in[x]);
        }
    } else {
        // Any other width takes the nearest column to the left: at one and a half times the
        // screen's width, the columns run 0, 0, 1, 2, 2, 3.
        for (int x = 0; x < fitWidth; ++x) {
            out[x] = in[std::int64_t(x) * kScreenWidth / fitWidth];
        }
    }
}

} // namespace

void targetClear(const PixelTarget& target) {
    // The fill is opaque black in both layouts, as each keeps alpha in the top byte.
    for (int y = 0; y < target.height; ++y) {
        std::fill_n(targetRow(target, y), target.width, 0xFF000000u);
    }
}

void targetDrawRows(const PixelTarget& target, const ViewportRect& fit, const std::uint32_t* screen,
                    const std::vector<RowRun>& runs, std::vector<SDL_Rect>& changed) {
    // A fit that is empty or reaches outside the target draws nothing, since the rows below are
    // written without further bounds checks.
    if (fit.width <= 0 || fit.height <= 0 || fit.x < 0 || fit.y < 0 ||
        fit.x + fit.width > target.width || fit.y + fit.height > target.height) {
        return;
    }
    for (const RowRun& run : runs) {
        const int firstRow = std::clamp(run.firstRow, 0, int{kScreenHeight});
        // The end is never before the start, so a run wholly outside the screen becomes empty.
        const int endRow = std::clamp(run.firstRow + run.rowCount, firstRow, int{kScreenHeight});
        const int top = firstTargetRowAtOrBelow(firstRow, fit.height);
        // The end is mapped like the start, so runs that touch on the screen touch in the target
        // without gap or overlap. When scaling down, a run may cover no target row at all.
        const int bottom = firstTargetRowAtOrBelow(endRow, fit.height);
        // Reset for each run, so the copy from the row above only happens after this run has drawn
        // that row.
        int drawnRow = -1;
        for (int y = top; y < bottom; ++y) {
            const int row = int(std::int64_t(y) * kScreenHeight / fit.height);
            std::uint32_t* out = targetRow(target, fit.y + y) + fit.x;
            if (row == drawnRow) {
                // A scaled-up row: the target row above holds the same pixels.
                std::memcpy(out, targetRow(target, fit.y + y - 1) + fit.x,
                            std::size_t(fit.width) * sizeof(std::uint32_t));
            } else {
                drawRow(out, screen + std::size_t(row) * kScreenWidth, fit.width);
                drawnRow = row;
            }
        }
        if (bottom > top) {
            changed.push_back({fit.x, fit.y + top, fit.width, bottom - top});
        }
    }
}

std::optional<PixelLayout> surfaceLayoutFor(Uint32 pixelFormat) {
    switch (pixelFormat) {
    case SDL_PIXELFORMAT_ARGB8888:
    // The formats without alpha order their colours alike and ignore the top byte.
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
    // Looks for the name anywhere in the string, because drivers add details such as the LLVM
    // version around it.
    return std::any_of(std::begin(kSoftwareNames), std::end(kSoftwareNames),
                       [&](const char* name) { return std::strstr(glRenderer, name) != nullptr; });
}

bool rendererIsSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return false;
    }
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (std::strncmp(info.name, "opengl", 6) != 0 || SDL_GL_GetCurrentContext() == nullptr) {
        return false; // OpenGL and OpenGL ES; other renderers are the platform's GPU APIs
    }
    // glGetString answers for the current context only, hence the check for one above; whatever
    // cannot be asked counts as not software.
    const auto getString = reinterpret_cast<GlGetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) {
        return false;
    }
    return glRendererIsSoftware(reinterpret_cast<const char*>(getString(kGlRenderer)));
}
