#include "host/sdl/input/events.h"

#include <array>
#include <chrono>

#include "host/sdl/audio/audio_output.h"
#include "host/sdl/input/fullscreen_toggle.h"
#include "host/sdl/input/host_keys.h"
#include "host/sdl/run/close_request.h"
#include "host/sdl/video/display_loss.h"
#include "host/sdl/video/window.h"
#include "host/shared/key_pacing.h"
#include "host/shared/scan_codes.h"
#include "pc/keyboard_controller.h"

namespace {

// SDL settles a focus change 200 ms after it and holds off the screen saver every 30 s, in its
// pump; between events that is all it needs one for.
constexpr auto kSdlLookInterval = std::chrono::milliseconds(250);
std::chrono::steady_clock::time_point lastPump{};

// Keys the host kept for itself (Alt+Enter, the host keys); their release is not sent either.
std::array<bool, SDL_NUM_SCANCODES> keptByHost{};

KeyPacer& keyPacer() {
    static KeyPacer pacer(keyboardControllerDeliver);
    return pacer;
}

// Screenshot, recording, pause: done once per press, repeats swallowed with it.
bool takeHostKey(const SDL_KeyboardEvent& key) {
    const HostKey wanted = hostKeyFor(key.keysym.scancode, key.keysym.mod);
    if (wanted == HostKey::None) {
        return false;
    }
    if (key.repeat == 0) {
        hostKeyRun(wanted);
    }
    return true;
}

void deliver(SDL_Scancode key, bool pressed) {
    keyPacer().send(scanCodeBytes(static_cast<int>(key), pressed)); // SDL numbers keys by HID usage
}

void handleKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (code < 0 || code >= SDL_NUM_SCANCODES) {
        return;
    }
    if (key.type == SDL_KEYDOWN && takeHostKey(key)) {
        keptByHost[code] = true;
        return;
    }
    if (key.type == SDL_KEYDOWN) {
        if (isFullscreenToggle(key) || keptByHost[code]) {
            if (key.repeat == 0) {
                windowToggleFullscreen();
            }
            keptByHost[code] = true;
            return;
        }
        deliver(code, true); // a typematic repeat sends the make code again
    } else {
        if (keptByHost[code]) {
            keptByHost[code] = false;
            return;
        }
        deliver(code, false);
    }
}

} // namespace

void eventHandle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handleKey(event.key);
        break;
    case SDL_QUIT:
        closeRequest();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            closeRequest();
        }
        windowHandleEvent(event);
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        windowHandleEvent(event);
        break;
    case SDL_AUDIODEVICEADDED:
    case SDL_AUDIODEVICEREMOVED:
        audioHandleEvent(event);
        break;
    default:
        break;
    }
}

void eventsFramePassed() {
    keyPacer().framePassed();
}

void eventsPump() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0 || displayLost()) {
        return; // nothing more comes from a display whose connection is gone
    }
    // One look at the display connection, then the queue drained without looking again.
    SDL_PumpEvents();
    lastPump = std::chrono::steady_clock::now();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        eventHandle(event);
    }
}

void eventsSendKey(SDL_Scancode key) {
    deliver(key, true);
    deliver(key, false);
}

bool eventsWaiting() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0 || displayLost()) {
        return false;
    }
    SDL_Event event;
    return SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
           windowEventsPending();
}

bool eventsLookDue() {
    return std::chrono::steady_clock::now() - lastPump >= kSdlLookInterval;
}
