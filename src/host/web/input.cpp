#include "host/web/input.h"

#include <string>

#include "host/sdl/run/pause.h"
#include "host/shared/key_pacing.h"
#include "host/shared/scan_codes.h"
#include "host/shared/viewport.h"
#include "host/web/audio_output.h"
#include "host/web/media_session.h"
#include "pc/adapter.h"
#include "pc/keyboard_controller.h"

namespace {

KeyPacer& keyPacer() {
    static KeyPacer& pacer = *new KeyPacer(keyboardControllerDeliver);
    return pacer;
}

// The pause, as the desktop's Pause key: the clock stops, the sound is silent, the screen stays.
void togglePause() {
    pauseToggle();
    audioPause(pauseActive());
}

// The screen pixel under a point of the stage, through the fit that placed the canvas there.
void pointerPressed(const PageEvent& event) {
    const ViewportRect rect = fitScreen(event.width, event.height);
    if (rect.width <= 0 || rect.height <= 0 || event.x < rect.x || event.y < rect.y ||
        event.x >= rect.x + rect.width || event.y >= rect.y + rect.height) {
        return;
    }
    const int x =
        static_cast<int>(static_cast<long long>(event.x - rect.x) * kScreenWidth / rect.width);
    const int y =
        static_cast<int>(static_cast<long long>(event.y - rect.y) * kScreenHeight / rect.height);
    inputScreenPressed(x, y);
}

void handle(const PageEvent& event) {
    switch (event.kind) {
    case PageEventKind::KeyDown:
        if (event.code == "Pause") {
            if (!event.repeat) {
                togglePause();
            }
            return;
        }
        keyPacer().send(scanCodeBytesForCode(event.code, true)); // a repeat sends it again
        break;
    case PageEventKind::KeyUp:
        keyPacer().send(scanCodeBytesForCode(event.code, false));
        break;
    case PageEventKind::Pointer:
        pointerPressed(event);
        break;
    case PageEventKind::PauseKey:
        togglePause();
        break;
    case PageEventKind::SongStep:
        mediaSessionStep(event.step);
        break;
    case PageEventKind::None:
        break;
    }
}

} // namespace

void inputDrain() {
    for (PageEvent event = pageNextEvent(); event.kind != PageEventKind::None;
         event = pageNextEvent()) {
        handle(event);
    }
}

void inputFramePassed() {
    keyPacer().framePassed();
}

void inputSendKey(const char* code) {
    keyPacer().send(scanCodeBytesForCode(code, true));
    keyPacer().send(scanCodeBytesForCode(code, false));
}

// The song buttons' hit test (host/shared/song_buttons) answers which song's button is at the
// pixel; until it is linked here, a press on the screen chooses nothing.
void inputScreenPressed(int x, int y) {
    static_cast<void>(x);
    static_cast<void>(y);
}
