#include "host/sdl/window_status.h"

#include "host/sdl/pause.h"
#include "host/sdl/recording.h"
#include "host/sdl/window.h"

std::string windowTitleFor(bool paused, bool recording, const std::string& notice) {
    std::string title = "Vortelix";
    if (paused || recording) {
        title += " - ";
        title += paused ? (recording ? "paused, recording" : "paused") : "recording";
    }
    if (!notice.empty()) {
        title += " - " + notice;
    }
    return title;
}

void windowStatusChanged() {
    windowSetTitle(windowTitleFor(pauseActive(), recordingActive()));
}

void windowStatusNotice(const std::string& notice) {
    windowSetTitle(windowTitleFor(pauseActive(), recordingActive(), notice));
}
