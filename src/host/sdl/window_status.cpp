/*
 * Rebuilds the whole title from the current pause and recording states on each call, so neither
 * change has to know about the other.
 */
#include "host/sdl/window_status.h"

#include "host/sdl/pause.h"
#include "host/sdl/recording.h"
#include "host/sdl/window.h"

std::string windowTitleFor(bool paused, bool recording) {
    std::string title = "Vortelix";
    if (paused || recording) {
        title += " - ";
        title += paused ? (recording ? "paused, recording" : "paused") : "recording";
    }
    return title;
}

void windowStatusChanged() {
    windowSetTitle(windowTitleFor(pauseActive(), recordingActive()));
}
