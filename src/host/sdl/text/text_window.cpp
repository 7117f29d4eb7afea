/*
 * Holds the text-mode cells that stand in for a terminal and draws them in the window. The
 * hostConsole functions change the cells and do nothing unless textWindowDecide, which must come
 * first, chose the window. textWindowWait redraws the cells as it waits, which makes the cursor
 * blink, and passes keys and typed text to its caller. The hold at exit is built on that same
 * wait, so it needs the window still alive.
 */
#include "host/sdl/text/text_window.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "host/sdl/input/events.h"
#include "host/sdl/input/fullscreen_toggle.h"
#include "host/sdl/run/close_request.h"
#include "host/sdl/video/window.h"
#include "pc/adapter.h"
#include "pc/host_hooks.h"

namespace {

// The BIOS cursor blinks every 16 frames of the 70 Hz text mode: 8 frames shown, 8 hidden.
constexpr int kCursorBlinkMs = 8 * 1000 / 70;

// Set by the first textWindowDecide; until then the console does not count as the window.
bool decided = false;
bool consoleIsWindow = false;

TextConsole& console() {
    static TextConsole cells = [] {
        TextConsole blank;
        textConsoleClear(blank);
        return blank;
    }();
    return cells;
}

using SteadyClock = std::chrono::steady_clock;

// Counts whole blink periods since the first call: with 114 ms each, 0 to 113 ms is shown, 114 to
// 227 hidden. The steady clock keeps the phase even if the system time is set.
bool cursorPhaseShown() {
    static const SteadyClock::time_point start = SteadyClock::now();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    return (elapsed.count() / kCursorBlinkMs) % 2 == 0;
}

void present() {
    const TextConsole& cells = console();
    TextPicture picture;
    picture.cells = cells.cells.data();
    picture.cursorRow = cells.cursorRow;
    picture.cursorColumn = cells.cursorColumn;
    picture.cursorShown = cells.cursorShown && cursorPhaseShown();
    windowPresentText(picture);
}

bool isModifier(SDL_Scancode code) {
    switch (code) {
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_MODE:
        return true;
    default:
        return false;
    }
}

} // namespace

void textWindowDecide(bool inputIsTerminal, bool outputIsTerminal) {
    if (decided) {
        return;
    }
    decided = true;
    consoleIsWindow = !inputIsTerminal || !outputIsTerminal;
}

bool textWindowIsConsole() {
    return consoleIsWindow;
}

TextConsole& textWindowConsole() {
    return console();
}

bool textWindowShow() {
    if (hostCloseRequested() || !windowCreate()) {
        return false;
    }
    present();
    return true;
}

void textWindowTextModeSet() {
    textConsoleClear(console());
    console().cursorShown = true;
    // The cells are blanked in any case, but a window not showing text is left as it is.
    if (windowShowsText()) {
        textWindowShow();
    }
}

namespace {

// The next event within waitMs. On X11 the wait is on the connection itself: SDL's own wait
// (2.26) wakes itself through a second connection, and a wakeup the server reads after the window
// is destroyed answers BadWindow, which Xlib makes the end of the process.
bool nextEvent(SDL_Event& event, int waitMs) {
    const int descriptor = windowEventDescriptor();
    if (descriptor < 0) {
        return SDL_WaitEventTimeout(&event, waitMs) != 0;
    }
    // The queue is emptied before polling: an event already read from the connection no longer
    // makes the descriptor readable, and the poll would sleep with it waiting.
    SDL_PumpEvents();
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        return true;
    }
    pollfd readable{descriptor, POLLIN, 0};
    poll(&readable, 1, waitMs); // a signal (a close request) cuts it short
    // Pumped whatever poll returned; after a timeout or a signal the queue is simply found empty.
    SDL_PumpEvents();
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

} // namespace

TextWindowInput textWindowWait(SDL_Event& event, int timeoutMs) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!hostCloseRequested()) {
        present();
        const auto now = SteadyClock::now();
        // Checked after drawing, so a timeout of 0 still presents once but takes no event.
        if (now >= deadline) {
            return TextWindowInput::None;
        }
        // Rounded up: a remainder under a millisecond would otherwise become a wait of 0 and the
        // loop would spin until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        // No wait outlasts a blink phase, so the cursor is redrawn in time: 300 ms is waited as
        // 114, 114 and about 72.
        const int wait = static_cast<int>(std::min<long long>(left, kCursorBlinkMs));
        if (!nextEvent(event, wait)) {
            continue;
        }
        switch (event.type) {
        case SDL_KEYDOWN:
            // The toggle is kept from the caller, and a held key switches only once; the break
            // leaves the switch and the wait goes on.
            if (isFullscreenToggle(event.key)) {
                if (event.key.repeat == 0) {
                    windowToggleFullscreen();
                }
                break;
            }
            return TextWindowInput::Key;
        case SDL_TEXTINPUT:
            return TextWindowInput::Text;
        case SDL_KEYUP:
            break;
        default:
            eventHandle(event); // the window's own events, a close, a device change
            break;
        }
    }
    return TextWindowInput::Closed;
}

bool textWindowHoldsAtExit() {
    return consoleIsWindow && windowShowsText() && !hostCloseRequested() &&
           textConsoleHoldsAnything(console());
}

void textWindowHoldAtExit() {
    if (!textWindowHoldsAtExit()) {
        return;
    }
    constexpr int kLongWaitMs = 60 * 60 * 1000;
    SDL_Event event;
    for (;;) {
        const TextWindowInput input = textWindowWait(event, kLongWaitMs);
        if (input == TextWindowInput::Closed) {
            return;
        }
        // A repeat does not count, so a key still held down from before the exit cannot dismiss
        // the screen. Typed text and an expired wait just start another wait.
        if (input == TextWindowInput::Key && event.key.repeat == 0 &&
            !isModifier(event.key.keysym.scancode)) {
            return;
        }
    }
}

void hostConsoleWrite(const char* text) {
    if (!consoleIsWindow) {
        return;
    }
    // The text goes into the cells in every video mode, but the window is shown only in text mode,
    // so a message never replaces a graphics screen.
    textConsoleWrite(console(), text);
    if (adapterVideoMode() == VideoMode::Text) {
        textWindowShow();
    }
}

void hostConsoleClear() {
    if (!consoleIsWindow) {
        return;
    }
    textConsoleClear(console());
    if (windowShowsText()) {
        textWindowShow();
    }
}

void hostConsoleShowTextPage() {
    if (!consoleIsWindow) {
        return;
    }
    TextConsole& cells = console();
    // Text memory is taken over byte for byte, so the cells must have room for kTextMemoryBytes.
    std::copy(textMemory(), textMemory() + kTextMemoryBytes, cells.cells.begin());
    cells.cursorRow = textCursorRow();
    cells.cursorColumn = textCursorColumn();
    cells.cursorShown = true;
    textWindowShow();
}
