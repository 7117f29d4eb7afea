#include "host/sdl/window_status.h"

#include "host/sdl/capture/recording.h"
#include "host/sdl/run/pause.h"
#include "host/sdl/video/window.h"

std::string windowTitleFor(bool paused, bool recording) {
    std::string title = "Vortelix";
    if (paused || recording) {
        title += " - ";
        title += paused ? (recording ? "paused, recording" : "paused") : "recording";
    }
    return title;
}

namespace {

struct Status {
    bool paused = false;
    bool recording = false;
    bool operator==(const Status&) const = default;
};

Status shown; // what the title says: the window opens with "Vortelix"

} // namespace

void windowStatusFollow() {
    const Status now{pauseActive(), recordingActive()};
    if (now != shown) {
        shown = now;
        windowSetTitle(windowTitleFor(now.paused, now.recording));
    }
}
