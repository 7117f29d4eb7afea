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
    std::string title = windowTitleFor(pauseActive(), recordingActive());
    // A recording that failed says why, for a user with no terminal to read it.
    if (!recordingActive() && !recordingLastError().empty()) {
        title += " - " + recordingLastError();
    }
    windowSetTitle(title);
}
