#include "host/sdl/video/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/sdl/run/sdl_setup.h"
#include "host/sdl/video/display_loss.h"
#include "host/sdl/video/gpu_probe.h"
#include "host/sdl/video/presenter.h"
#include "host/sdl/video/renderer_presenter.h"
#include "host/sdl/video/shared_image_presenter.h"
#include "host/sdl/video/window_icon.h"
#include "host/sdl/video/window_surface_presenter.h"
#include "host/sdl/video/x11_connection.h"
#include "host/shared/screen_converter.h"
#include "host/shared/text_screen.h"
#include "pc/adapter.h"
#include "pc/dac.h"

namespace {

constexpr int kMinimumWindowWidth = kScreenWidth / 2;
constexpr int kMinimumWindowHeight = kScreenHeight / 2;
// Room left on the desktop for the window's frame and title bar before 2x counts as fitting.
constexpr int kDecorationAllowance = 48;

enum class VideoState { Untried, Started, Unavailable };

ScreenConverter& converter() {
    static ScreenConverter screen;
    return screen;
}

// Kept to the very end: the exit routines show the last text screen after static objects go.
TextRenderer& textRenderer() {
    static TextRenderer& text = *new TextRenderer;
    return text;
}

// The window and what shows the picture in it. A presenter exists while the window does.
struct WindowState {
    std::string title = "Vortelix";
    VideoState video = VideoState::Untried;
    SDL_Window* window = nullptr;
    std::unique_ptr<Presenter> presenter;
    bool shown = false;
    bool redrawNeeded = true;
    // Covering its display by its own place and size (no window manager to make it fullscreen),
    // and where it was before.
    bool coversDisplay = false;
    SDL_Rect windowedBounds{};
    ShownPicture picture;
};

WindowState state;

ShownPicture& picture() {
    if (state.picture.converter == nullptr) {
        state.picture.converter = &converter();
        state.picture.text = &textRenderer();
    }
    return state.picture;
}

// Between two looks the program can only have written through the bank window where it is now
// and where it was meanwhile.
RowRun rowsThatCanHaveChanged() {
    static std::uint64_t movesAtLastLook = kNoLook;
    const RowRun rows = rowsWrittenSince(movesAtLastLook);
    movesAtLastLook = adapterWindowMoves();
    return rows;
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
        state.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth * scale,
        kScreenHeight * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (created != nullptr) {
        SDL_SetWindowMinimumSize(created, kMinimumWindowWidth, kMinimumWindowHeight);
        windowIconSet(created);
        displayLossWatch(created);
    }
    return created;
}

// The window's own pixels, when their format takes the converter's words as they are: shared
// with the X server where it can, else SDL's window surface.
std::unique_ptr<Presenter> openSurfacePresenter(SDL_Window* window) {
    if (std::unique_ptr<Presenter> shared = SharedImagePresenter::open(window, picture())) {
        return shared;
    }
    return WindowSurfacePresenter::open(window, picture());
}

// Lets the presenter go, then the window (its surface with it).
void destroyWindowAndPresenter() {
    state.presenter.reset();
    state.coversDisplay = false;
    if (state.window != nullptr) {
        SDL_DestroyWindow(state.window);
        state.window = nullptr;
    }
}

// Makes the window again, without a presenter; false when SDL cannot.
bool remakeWindow(int scale) {
    destroyWindowAndPresenter();
    state.window = createWindow(scale);
    return state.window != nullptr;
}

// The presenter, chosen once for the window. Without a GPU the window's own pixels, decided
// before any renderer could load OpenGL: Mesa's software rasterizer would map tens of megabytes
// and start a thread per core.
std::unique_ptr<Presenter> choosePresenter(int scale) {
    const bool surfaceFirst = surfaceCanBeUsed() && !gpuAvailable();
    if (surfaceFirst) {
        if (std::unique_ptr<Presenter> surface = openSurfacePresenter(state.window)) {
            return surface;
        }
        if (!remakeWindow(scale)) {
            return nullptr;
        }
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(state.window, -1, 0);
    }
    if (!surfaceFirst && (renderer == nullptr || rendererIsSoftware(renderer)) &&
        surfaceCanBeUsed()) {
        // The GPU draws in software after all (an X server elsewhere): a window of its own without
        // the GL context, so SDL gives it plain pixels.
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
        }
        if (remakeWindow(scale)) {
            if (std::unique_ptr<Presenter> surface = openSurfacePresenter(state.window)) {
                return surface;
            }
        }
        if (!remakeWindow(scale)) { // pixels SDL could not give: a renderer after all
            return nullptr;
        }
        renderer = SDL_CreateRenderer(state.window, -1, 0);
    }
    return RendererPresenter::open(renderer, picture());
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
    return {static_cast<int>(firstRow), static_cast<int>(lastRow - firstRow + 1)};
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

int initialWindowScale(int usableWidth, int usableHeight) {
    const bool roomForTwo = usableWidth >= 2 * kScreenWidth + kDecorationAllowance &&
                            usableHeight >= 2 * kScreenHeight + kDecorationAllowance;
    return roomForTwo ? 2 : 1;
}

bool videoStart() {
    if (state.video == VideoState::Untried) {
        state.video = VideoState::Unavailable;
        if (environmentHasDisplay()) {
            sdlPrepare();
            if (!driverChosenByUser()) {
                SDL_SetHint(SDL_HINT_VIDEODRIVER, desktopDriversOffered().c_str());
            }
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                if (desktopDriver()) {
                    state.video = VideoState::Started;
                } else {
                    SDL_QuitSubSystem(SDL_INIT_VIDEO);
                }
            }
        }
    }
    return state.video == VideoState::Started;
}

namespace {

// A window whose X connection is gone is let go without a call: SDL would wait for the dead
// server for ever (the presenter asks displayLost itself).
void forgetLostWindow() {
    if (!displayLost()) {
        return;
    }
    state.presenter.reset();
    state.window = nullptr;
    state.shown = false;
    state.coversDisplay = false;
}

} // namespace

bool windowCreate() {
    forgetLostWindow();
    if (displayLost()) {
        return false;
    }
    if (state.window != nullptr) {
        return true;
    }
    if (!videoStart()) {
        return false;
    }
    SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = initialWindowScale(usable.w, usable.h);
    state.window = createWindow(scale);
    if (state.window == nullptr) {
        return false;
    }
    state.shown = false;
    state.presenter = choosePresenter(scale);
    if (!state.presenter) {
        windowDestroy();
        return false;
    }
    state.redrawNeeded = true;
    return true;
}

bool windowExists() {
    forgetLostWindow();
    return state.window != nullptr;
}

namespace {

void showOnce() {
    if (!state.shown) {
        SDL_ShowWindow(state.window);
        SDL_RaiseWindow(state.window);
        SDL_ShowCursor(SDL_DISABLE); // hidden while over the window only
        state.shown = true;
    }
}

} // namespace

void windowShow() {
    forgetLostWindow();
    if (state.window == nullptr) {
        return;
    }
    showOnce();
    picture().textShown = false;
    converter().invalidate();
    state.redrawNeeded = true;
}

void windowHide() {
    forgetLostWindow();
    if (state.window != nullptr && state.shown) {
        SDL_HideWindow(state.window);
        state.shown = false;
    }
}

void windowDestroy() {
    forgetLostWindow();
    destroyWindowAndPresenter();
    state.shown = false;
    picture().textShown = false;
}

void windowSetTitle(const std::string& title) {
    state.title = title;
    if (state.window != nullptr) {
        SDL_SetWindowTitle(state.window, state.title.c_str());
    }
}

namespace {

// Moves and sizes the window over its display, or back to where it was. SDL's own fullscreen
// asks the window manager, and with none on the server the window keeps its size while SDL
// takes it for the display's, drawing the picture at a size the window does not have.
void toggleCoveringDisplay() {
    if (state.coversDisplay) {
        SDL_SetWindowSize(state.window, state.windowedBounds.w, state.windowedBounds.h);
        SDL_SetWindowPosition(state.window, state.windowedBounds.x, state.windowedBounds.y);
        state.coversDisplay = false;
        return;
    }
    SDL_Rect display{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(state.window), &display) != 0) {
        return;
    }
    SDL_GetWindowPosition(state.window, &state.windowedBounds.x, &state.windowedBounds.y);
    SDL_GetWindowSize(state.window, &state.windowedBounds.w, &state.windowedBounds.h);
    SDL_SetWindowPosition(state.window, display.x, display.y);
    SDL_SetWindowSize(state.window, display.w, display.h);
    state.coversDisplay = true;
}

} // namespace

void windowRaise() {
    if (state.window != nullptr) {
        SDL_RaiseWindow(state.window);
    }
}

void windowToggleFullscreen() {
    forgetLostWindow();
    if (state.window == nullptr) {
        return;
    }
    state.redrawNeeded = true;
    const bool fullscreen = (SDL_GetWindowFlags(state.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    const X11Window x11 = x11WindowOf(state.window);
    if (state.coversDisplay ||
        (!fullscreen && x11.display != nullptr && !x11WindowManagerTakesFullscreen(x11.display))) {
        toggleCoveringDisplay();
        return;
    }
    SDL_SetWindowFullscreen(state.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void windowHandleEvent(const SDL_Event& event) {
    forgetLostWindow();
    if (state.window == nullptr) {
        return;
    }
    if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
        if (state.presenter->targetsReset(picture())) {
            state.redrawNeeded = true;
        }
        return;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(state.window)) {
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            state.redrawNeeded = true;
            break;
        default:
            break;
        }
    }
}

namespace {

void presentRows(const std::vector<RowRun>& runs) {
    if (runs.empty() && !state.redrawNeeded) {
        return;
    }
    switch (state.presenter->present(picture(), runs, state.redrawNeeded)) {
    case PresentResult::Shown:
        state.redrawNeeded = false;
        break;
    case PresentResult::NotShown:
        state.redrawNeeded = true; // the rows converted meanwhile are drawn by a whole redraw
        break;
    case PresentResult::GaveUp:
        state.presenter = std::make_unique<WindowSurfacePresenter>(state.window);
        state.redrawNeeded = true;
        break;
    }
}

} // namespace

void windowPresentText(const TextPicture& text) {
    forgetLostWindow();
    if (state.window == nullptr) {
        return;
    }
    ShownPicture& shown = picture();
    if (!shown.textShown) {
        shown.textShown = true;
        textRenderer().invalidate();
        state.redrawNeeded = true;
    }
    showOnce();
    shown.textPicture = text;
    if (!state.presenter->ready()) {
        return;
    }
    presentRows(textRenderer().update(shown.textPicture));
}

namespace {

// The X display under the window, asked of SDL once per window rather than at every frame's two
// looks (SDL takes its video lock for each); every window of a run has SDL's one connection.
_XDisplay* windowDisplay() {
    static SDL_Window* askedFor = nullptr;
    static _XDisplay* display = nullptr;
    if (state.window != askedFor) {
        display = x11WindowOf(state.window).display;
        askedFor = state.window;
    }
    return display;
}

} // namespace

int windowEventDescriptor() {
    return state.window != nullptr ? x11ConnectionDescriptor(windowDisplay()) : -1;
}

bool windowEventsPending() {
    return state.window != nullptr && !displayLost() && x11EventsPending(windowDisplay());
}

namespace {

// The shown graphics window's size in pixels, HiDPI included, as presented; nothing otherwise.
std::optional<SDL_Point> graphicsWindowPixels() {
    forgetLostWindow();
    if (state.window == nullptr || !state.shown || picture().textShown) {
        return std::nullopt;
    }
    SDL_Point size{};
    SDL_GetWindowSizeInPixels(state.window, &size.x, &size.y);
    return size;
}

} // namespace

std::optional<ScreenPoint> windowScreenPixelAt(int windowX, int windowY) {
    const std::optional<SDL_Point> pixels = graphicsWindowPixels();
    if (!pixels) {
        return std::nullopt;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(state.window, &width, &height);
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // Points become pixels where they differ (HiDPI).
    return screenPixelAt(static_cast<int>(static_cast<std::int64_t>(windowX) * pixels->x / width),
                         static_cast<int>(static_cast<std::int64_t>(windowY) * pixels->y / height),
                         pixels->x, pixels->y);
}

std::optional<ScreenPoint> windowScreenPixelAtFraction(float fractionX, float fractionY) {
    const std::optional<SDL_Point> pixels = graphicsWindowPixels();
    if (!pixels || !(fractionX >= 0 && fractionX < 1 && fractionY >= 0 && fractionY < 1)) {
        return std::nullopt;
    }
    return screenPixelAt(static_cast<int>(fractionX * static_cast<float>(pixels->x)),
                         static_cast<int>(fractionY * static_cast<float>(pixels->y)), pixels->x,
                         pixels->y);
}

bool windowShowsText() {
    return state.window != nullptr && state.shown && picture().textShown;
}

void windowPresentIfChanged() {
    forgetLostWindow();
    if (state.window == nullptr || !state.shown || picture().textShown ||
        !state.presenter->ready()) {
        return;
    }
    const std::vector<RowRun>& runs =
        converter().update(videoMemory(), kVideoMemoryBytes, adapterBytesPerScanLine(), dacTable(),
                           rowsThatCanHaveChanged());
    presentRows(runs);
}

bool windowPresentsThroughSurface() {
    return state.window != nullptr && state.presenter->drawsWindowPixels();
}

bool windowSharesPixelsWithServer() {
    return state.window != nullptr && state.presenter->sharesPixelsWithServer();
}

bool windowScaledByServer() {
    return state.window != nullptr && state.presenter->scaledByServer();
}
