#include "host/web/input.h"

#include <optional>
#include <string>

#include "host/shared/key_pacing.h"
#include "host/shared/pause.h"
#include "host/shared/scan_codes.h"
#include "host/shared/song_buttons.h"
#include "host/shared/viewport.h"
#include "host/web/audio_output.h"
#include "host/web/media_session.h"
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
    if (const std::optional<ScreenPoint> point =
            screenPixelAt(event.x, event.y, event.width, event.height)) {
        inputScreenPressed(point->x, point->y);
    }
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

// A click or a tap on a song button the screen shows: its F key pressed and released, paced as
// the keyboard's keys are.
void inputScreenPressed(int x, int y) {
    if (const std::optional<std::uint8_t> key = songKeyClickedAt(x, y)) {
        keyPacer().tap(*key);
    }
}
