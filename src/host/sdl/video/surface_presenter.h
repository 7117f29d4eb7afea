#pragma once
// Presenting without a GPU: the converted screen drawn straight into the window's own pixels,
// scaled as the window shows it, and only the rows that changed sent to the display.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "host/shared/screen_converter.h"
#include "host/shared/viewport.h"

// The pixels of a window surface, 32 bits each.
struct PixelTarget {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitchBytes = 0; // from one row to the next
};

// Fills the whole target with black, the bars around the screen.
void targetClear(const PixelTarget& target);
// Draws the rows of `runs` of the converted screen (kScreenWidth words a row) where `fit` puts it
// in the target, nearest neighbour, each within its columns, and appends the part of the target
// each run now covers to `changed` (none for a run that a scaled-down screen skips).
void targetDrawRows(const PixelTarget& target, const ViewportRect& fit, const std::uint32_t* screen,
                    const std::vector<RowRun>& runs, std::vector<SDL_Rect>& changed);
// The same for the runs the converter's last update gave: a row it recoloured in a few columns is
// drawn in those alone, from its indices, over the picture the target holds from before.
void targetDrawRows(const PixelTarget& target, const ViewportRect& fit,
                    const ScreenConverter& converted, const std::vector<RowRun>& runs,
                    std::vector<SDL_Rect>& changed);

// The converter layout whose words a surface of this SDL pixel format takes as they are; nothing
// for a format that is not 32-bit RGB in either byte order.
std::optional<PixelLayout> surfaceLayoutFor(Uint32 pixelFormat);
// Whether a GL_RENDERER string names a rasterizer that runs on the CPU (Mesa's llvmpipe or
// softpipe, its classic swrast, OpenSWR, Microsoft's basic render driver).
bool glRendererIsSoftware(const char* glRenderer);
// Whether the renderer draws on the CPU: SDL's software renderer, or OpenGL on a software
// rasterizer (asked of the renderer's GL context, current after SDL_CreateRenderer).
bool rendererIsSoftware(SDL_Renderer* renderer);
