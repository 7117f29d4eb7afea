#include "host/sdl/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "host/sdl/display_loss.h"
#include "host/sdl/gpu_probe.h"
#include "host/sdl/screen_converter.h"
#include "host/sdl/sdl_setup.h"
#include "host/sdl/surface_presenter.h"
#include "host/sdl/text_screen.h"
#include "host/sdl/x11_connection.h"
#include "host/sdl/x11_window_image.h"
#include "pc/adapter.h"
#include "pc/dac.h"

namespace {

std::string windowTitle = "Vortelix";
constexpr int kMinimumWindowWidth = kScreenWidth / 2;
constexpr int kMinimumWindowHeight = kScreenHeight / 2;
// Room left on the desktop for the window's frame and title bar before 2x counts as fitting.
constexpr int kDecorationAllowance = 48;

enum class VideoState { Untried, Started, Unavailable };
// A GPU renderer draws the texture to the window, vsynced; without one, the changed rows are
// drawn into the window's own pixels and only they are sent to the display.
enum class Presenter { Renderer, Surface };

VideoState videoState = VideoState::Untried;
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
Presenter presenter = Presenter::Renderer;
// The window's pixels shared with its X server, sent without waiting; SDL's window surface
// where there is none.
std::unique_ptr<X11WindowImage> sharedImage;
SDL_Surface* drawnSurface = nullptr; // the window surface last drawn, and its size
int drawnWidth = 0;
int drawnHeight = 0;
std::vector<SDL_Rect> changedRects;
bool shown = false;
bool redrawNeeded = true;
bool textShown = false;  // the text mode's cells rather than the graphics screen
TextPicture textPicture; // what the text mode shows

// Between two looks the program can only have written through the bank window where it is now
// and where it was meanwhile.
RowRun rowsThatCanHaveChanged() {
    static std::uint64_t movesAtLastLook = kNoLook;
    const RowRun rows = rowsWrittenSince(movesAtLastLook);
    movesAtLastLook = adapterWindowMoves();
    return rows;
}

ScreenConverter& converter() {
    static ScreenConverter screen;
    return screen;
}

// Kept to the very end: the exit routines show the last text screen after static objects go.
TextRenderer& textRenderer() {
    static TextRenderer& text = *new TextRenderer;
    return text;
}

// Both pictures are kept in the layout the texture or surface takes.
void setLayout(PixelLayout layout) {
    converter().setLayout(layout);
    textRenderer().setLayout(layout);
}

const std::uint32_t* shownPixels() {
    return textShown ? textRenderer().pixels() : converter().pixels();
}

bool driverChosenByUser() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver != nullptr && *driver != '\0';
}

bool environmentHasDisplay() {
    if (driverChosenByUser()) {
        return true; // SDL says whether it works
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Only the desktops the environment names, so a dead X server is not followed by a try of
// Wayland (and the other way round).
std::string desktopDriversOffered() {
    std::string drivers;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 != nullptr && *x11 != '\0') {
        drivers = "x11"; // SDL's own first choice where both are there
    }
    if (wayland != nullptr && *wayland != '\0') {
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    return drivers;
}

// Without a desktop SDL falls back to drivers nobody sees (offscreen) or that take over the
// console; the program then runs as on a PC without VBE and says so.
bool desktopDriver() {
    if (driverChosenByUser()) {
        return true;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr &&
           (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

// SDL_RENDER_DRIVER names the renderer to use, whatever it runs on.
bool rendererChosenByUser() {
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return driver != nullptr && *driver != '\0';
}

// Wayland gives SDL no window pixels of its own, only a texture drawn by a renderer again.
bool surfaceCanBeUsed() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return !rendererChosenByUser() && driver != nullptr && std::strcmp(driver, "wayland") != 0;
}

SDL_Window* createWindow(int scale) {
    SDL_Window* created = SDL_CreateWindow(
        windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
        kScreenHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (created != nullptr) {
        SDL_SetWindowMinimumSize(created, kMinimumWindowWidth, kMinimumWindowHeight);
        displayLossWatch(created);
    }
    return created;
}

// The window's own pixels, when their format takes the converter's words as they are.
bool startSurface() {
    sharedImage = X11WindowImage::open(window);
    if (sharedImage) {
        setLayout(sharedImage->layout());
        presenter = Presenter::Surface;
        drawnSurface = nullptr;
        redrawNeeded = true;
        return true;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return false;
    }
    const std::optional<PixelLayout> layout = surfaceLayoutFor(surface->format->format);
    if (!layout) {
        return false;
    }
    setLayout(*layout);
    presenter = Presenter::Surface;
    drawnSurface = nullptr;
    redrawNeeded = true;
    return true;
}

bool createTexture() {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
    }
    const PixelLayout layout = textureLayoutFor(renderer);
    texture = SDL_CreateTexture(renderer,
                                layout == PixelLayout::Abgr8888 ? SDL_PIXELFORMAT_ABGR8888
                                                                : SDL_PIXELFORMAT_ARGB8888,
                                SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    if (texture == nullptr) {
        return false;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE); // opaque: nothing read back to blend
    setLayout(layout);
    redrawNeeded = true;
    return true;
}

} // namespace

RowRun rowsUnderBankWindow(std::uint64_t windowStart, std::uint64_t pitch) {
    if (pitch == 0 || windowStart >= kVideoMemoryBytes) {
        return {0, 0};
    }
    const std::uint64_t last =
        std::min<std::uint64_t>(windowStart + kWindowBytes, kVideoMemoryBytes) - 1;
    // Row y holds the bytes y * pitch to y * pitch + 639.
    const std::uint64_t firstRow =
        windowStart < kScreenWidth ? 0 : (windowStart - (kScreenWidth - 1) + pitch - 1) / pitch;
    const std::uint64_t lastRow = std::min<std::uint64_t>(last / pitch, kScreenHeight - 1);
    if (firstRow > lastRow) {
        return {0, 0};
    }
    return {int(firstRow), int(lastRow - firstRow + 1)};
}

RowRun rowsWrittenSince(std::uint64_t movesAtLook) {
    if (movesAtLook == kNoLook) {
        return {0, kScreenHeight};
    }
    const std::uint64_t pitch = adapterBytesPerScanLine();
    const RowRun now = rowsUnderBankWindow(std::uint64_t{adapterWindowPosition(0)} *
                                               adapterParameters().windowGranularityKb * 1024u,
                                           pitch);
    int first = now.firstRow;
    int end = now.firstRow + now.rowCount;
    for (std::size_t block = 0; block < kVideoBlocks; ++block) {
        if (adapterBlockMappedUntil(block) > movesAtLook) {
            const RowRun reached = rowsUnderBankWindow(block * kWindowBytes, pitch);
            widenSpan(first, end, reached.firstRow, reached.firstRow + reached.rowCount);
        }
    }
    return end > first ? RowRun{first, end - first} : RowRun{0, 0};
}

PixelLayout textureLayoutFor(SDL_Renderer* target) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(target, &info) != 0) {
        return PixelLayout::Argb8888;
    }
    // OpenGL keeps RGBA bytes: Mesa's software rasterizer swizzles every BGRA upload, at four
    // times the cost. Other renderers (software, Direct3D, Metal) take BGRA words as they are.
    if (std::strncmp(info.name, "opengl", 6) == 0) {
        for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
            if (info.texture_formats[i] == SDL_PIXELFORMAT_ABGR8888) {
                return PixelLayout::Abgr8888;
            }
        }
    }
    return PixelLayout::Argb8888;
}

ViewportRect fitScreen(int outputWidth, int outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) {
        return {};
    }
    const int wholeScale = std::min(outputWidth / kScreenWidth, outputHeight / kScreenHeight);
    ViewportRect rect;
    if (wholeScale >= 1) {
        rect.width = kScreenWidth * wholeScale;
        rect.height = kScreenHeight * wholeScale;
    } else if (outputWidth * kScreenHeight <= outputHeight * kScreenWidth) {
        rect.width = outputWidth; // narrower than 4:3: full width, bars above and below
        rect.height = std::max(1, outputWidth * kScreenHeight / kScreenWidth);
    } else {
        rect.height = outputHeight;
        rect.width = std::max(1, outputHeight * kScreenWidth / kScreenHeight);
    }
    rect.x = (outputWidth - rect.width) / 2;
    rect.y = (outputHeight - rect.height) / 2;
    return rect;
}

int initialWindowScale(int usableWidth, int usableHeight) {
    const bool roomForTwo = usableWidth >= 2 * kScreenWidth + kDecorationAllowance &&
                            usableHeight >= 2 * kScreenHeight + kDecorationAllowance;
    return roomForTwo ? 2 : 1;
}

bool videoStart() {
    if (videoState == VideoState::Untried) {
        videoState = VideoState::Unavailable;
        if (environmentHasDisplay()) {
            sdlPrepare();
            if (!driverChosenByUser()) {
                SDL_SetHint(SDL_HINT_VIDEODRIVER, desktopDriversOffered().c_str());
            }
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                if (desktopDriver()) {
                    videoState = VideoState::Started;
                } else {
                    SDL_QuitSubSystem(SDL_INIT_VIDEO);
                }
            }
        }
    }
    return videoState == VideoState::Started;
}

namespace {

// A window whose X connection is gone is let go without a call: SDL would wait for the dead
// server for ever.
void forgetLostWindow() {
    if (!displayLost()) {
        return;
    }
    texture = nullptr;
    renderer = nullptr;
    sharedImage.reset();
    window = nullptr;
    drawnSurface = nullptr;
    presenter = Presenter::Renderer;
    shown = false;
}

} // namespace

bool windowCreate() {
    forgetLostWindow();
    if (displayLost()) {
        return false;
    }
    if (window != nullptr) {
        return true;
    }
    if (!videoStart()) {
        return false;
    }
    SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = initialWindowScale(usable.w, usable.h);
    window = createWindow(scale);
    if (window == nullptr) {
        return false;
    }
    shown = false;
    presenter = Presenter::Renderer;
    // Without a GPU the window's own pixels, decided before any renderer could load OpenGL:
    // Mesa's software rasterizer would map tens of megabytes and start a thread per core.
    const bool surfaceFirst = surfaceCanBeUsed() && !gpuAvailable();
    if (surfaceFirst) {
        if (startSurface()) {
            return true;
        }
        windowDestroy();
        window = createWindow(scale);
        if (window == nullptr) {
            return false;
        }
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (!surfaceFirst && (renderer == nullptr || rendererIsSoftware(renderer)) &&
        surfaceCanBeUsed()) {
        // The GPU draws in software after all (an X server elsewhere): a window of its own without
        // the GL context, so SDL gives it plain pixels.
        windowDestroy();
        window = createWindow(scale);
        if (window != nullptr && startSurface()) {
            return true;
        }
        windowDestroy();
        window = createWindow(scale); // pixels SDL could not give: a renderer after all
        if (window == nullptr) {
            return false;
        }
        renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (renderer == nullptr || !createTexture()) {
        windowDestroy();
        return false;
    }
    return true;
}

bool windowExists() {
    forgetLostWindow();
    return window != nullptr;
}

namespace {

void showOnce() {
    if (!shown) {
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        SDL_ShowCursor(SDL_DISABLE); // hidden while over the window only
        shown = true;
    }
}

} // namespace

void windowShow() {
    forgetLostWindow();
    if (window == nullptr) {
        return;
    }
    showOnce();
    textShown = false;
    converter().invalidate();
    redrawNeeded = true;
}

void windowHide() {
    forgetLostWindow();
    if (window != nullptr && shown) {
        SDL_HideWindow(window);
        shown = false;
    }
}

void windowDestroy() {
    forgetLostWindow();
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    sharedImage.reset();
    if (window != nullptr) {
        SDL_DestroyWindow(window); // its surface with it
        window = nullptr;
    }
    drawnSurface = nullptr;
    presenter = Presenter::Renderer;
    shown = false;
    textShown = false;
}

void windowSetTitle(const std::string& title) {
    windowTitle = title;
    if (window != nullptr) {
        SDL_SetWindowTitle(window, windowTitle.c_str());
    }
}

void windowRaise() {
    if (window != nullptr) {
        SDL_RaiseWindow(window);
    }
}

void windowToggleFullscreen() {
    forgetLostWindow();
    if (window == nullptr) {
        return;
    }
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redrawNeeded = true;
}

void windowHandleEvent(const SDL_Event& event) {
    forgetLostWindow();
    if (window == nullptr) {
        return;
    }
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        if (renderer != nullptr) {
            createTexture(); // its contents are gone; every row is uploaded again
        }
        return;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(window)) {
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            redrawNeeded = true;
            break;
        default:
            break;
        }
    }
}

void textureUploadRows(SDL_Texture* texture, const ScreenConverter& screen,
                       const std::vector<RowRun>& runs) {
    textureUploadRows(texture, screen.pixels(), runs);
}

void textureUploadRows(SDL_Texture* texture, const std::uint32_t* pixels,
                       const std::vector<RowRun>& runs) {
    for (const RowRun& run : runs) {
        const SDL_Rect rect{run.firstColumn, run.firstRow, run.columnCount, run.rowCount};
        SDL_UpdateTexture(texture, &rect,
                          pixels + std::size_t(run.firstRow) * kScreenWidth + run.firstColumn,
                          int(ScreenConverter::kPixelPitchBytes));
    }
}

namespace {

void presentThroughRenderer(const std::vector<RowRun>& runs) {
    textureUploadRows(texture, shownPixels(), runs);
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight); // pixels, HiDPI included
    const ViewportRect fit = fitScreen(outputWidth, outputHeight);
    const SDL_Rect destination{fit.x, fit.y, fit.width, fit.height};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255); // the bars around the screen
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &destination);
    SDL_RenderPresent(renderer);
    redrawNeeded = false;
}

// Draws what changed (everything, when whole) into the target's pixels, and the parts of them to
// send into changedRects.
void drawIntoTarget(const PixelTarget& target, PixelLayout layout, bool whole,
                    const std::vector<RowRun>& runs) {
    const std::vector<RowRun>* rows = &runs;
    if (layout != converter().layout()) {
        setLayout(layout);
        rows = textShown ? &textRenderer().update(textPicture)
                         : &converter().update(videoMemory(), kVideoMemoryBytes,
                                               adapterBytesPerScanLine(), dacTable());
    }
    const ViewportRect fit = fitScreen(target.width, target.height);
    changedRects.clear();
    if (whole) {
        targetClear(target);
        targetDrawRows(target, fit, shownPixels(), {RowRun{0, kScreenHeight}}, changedRects);
    } else {
        if (textShown) {
            targetDrawRows(target, fit, shownPixels(), *rows, changedRects);
        } else {
            targetDrawRows(target, fit, converter(), *rows, changedRects);
        }
    }
}

void presentThroughSharedImage(const std::vector<RowRun>& runs, bool wholeRedrawNeeded) {
    bool remade = false;
    const std::optional<PixelTarget> target = sharedImage->pixels(remade);
    if (!target) {
        // No shared pixels at the new size: SDL's window surface from the next present on, drawn
        // whole, rather than a try at every frame.
        sharedImage.reset();
        return;
    }
    const bool whole = wholeRedrawNeeded || remade;
    drawIntoTarget(*target, sharedImage->layout(), whole, runs);
    if (whole) {
        sharedImage->sendAll();
    } else if (!changedRects.empty()) {
        sharedImage->send(changedRects);
    }
    redrawNeeded = false;
}

void presentThroughSurface(const std::vector<RowRun>& runs) {
    const bool wholeRedrawNeeded = redrawNeeded;
    // Until a present succeeds, the rows converted meanwhile are drawn by a whole redraw.
    redrawNeeded = true;
    if (sharedImage) {
        presentThroughSharedImage(runs, wholeRedrawNeeded);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window); // made again after a resize
    if (surface == nullptr) {
        return;
    }
    const std::optional<PixelLayout> layout = surfaceLayoutFor(surface->format->format);
    if (!layout) {
        return;
    }
    const bool whole = wholeRedrawNeeded || surface != drawnSurface || surface->w != drawnWidth ||
                       surface->h != drawnHeight;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    const PixelTarget target{static_cast<std::uint8_t*>(surface->pixels), surface->w, surface->h,
                             surface->pitch};
    drawIntoTarget(target, *layout, whole, runs);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (whole) {
        SDL_UpdateWindowSurface(window);
    } else if (!changedRects.empty()) {
        SDL_UpdateWindowSurfaceRects(window, changedRects.data(), int(changedRects.size()));
    }
    drawnSurface = surface;
    drawnWidth = surface->w;
    drawnHeight = surface->h;
    redrawNeeded = false;
}

} // namespace

namespace {

void presentRows(const std::vector<RowRun>& runs) {
    if (runs.empty() && !redrawNeeded) {
        return;
    }
    if (presenter == Presenter::Surface) {
        presentThroughSurface(runs);
    } else {
        presentThroughRenderer(runs);
    }
}

} // namespace

void windowPresentText(const TextPicture& picture) {
    forgetLostWindow();
    if (window == nullptr) {
        return;
    }
    if (!textShown) {
        textShown = true;
        textRenderer().invalidate();
        redrawNeeded = true;
    }
    showOnce();
    textPicture = picture;
    if (presenter == Presenter::Renderer && texture == nullptr) {
        return;
    }
    presentRows(textRenderer().update(textPicture));
}

namespace {

// The X display under the window, asked of SDL once per window rather than at every frame's two
// looks (SDL takes its video lock for each); every window of a run has SDL's one connection.
_XDisplay* windowDisplay() {
    static SDL_Window* askedFor = nullptr;
    static _XDisplay* display = nullptr;
    if (window != askedFor) {
        display = x11WindowOf(window).display;
        askedFor = window;
    }
    return display;
}

} // namespace

int windowEventDescriptor() {
    return window != nullptr ? x11ConnectionDescriptor(windowDisplay()) : -1;
}

bool windowEventsPending() {
    return window != nullptr && !displayLost() && x11EventsPending(windowDisplay());
}

bool windowShowsText() {
    return window != nullptr && shown && textShown;
}

void windowPresentIfChanged() {
    forgetLostWindow();
    if (window == nullptr || !shown || textShown ||
        (presenter == Presenter::Renderer && texture == nullptr)) {
        return;
    }
    const std::vector<RowRun>& runs =
        converter().update(videoMemory(), kVideoMemoryBytes, adapterBytesPerScanLine(), dacTable(),
                           rowsThatCanHaveChanged());
    presentRows(runs);
}

bool windowPresentsThroughSurface() {
    return window != nullptr && presenter == Presenter::Surface;
}

bool windowSharesPixelsWithServer() {
    return window != nullptr && sharedImage != nullptr;
}

bool windowScaledByServer() {
    return windowSharesPixelsWithServer() && sharedImage->scaledByServer();
}
