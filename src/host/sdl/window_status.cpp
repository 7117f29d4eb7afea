#include "host/sdl/window_status.h"

#include "host/sdl/capture/recording.h"
#include "host/sdl/run/pause.h"
#include "host/sdl/video/window.h"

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

namespace {

struct Status {
    bool paused = false;
    bool recording = false;
    std::string notice;
    bool operator==(const Status&) const = default;
};

Status shown; // what the title says: the window opens with "Vortelix"

} // namespace

void windowStatusFollow() {
    Status now{pauseActive(), recordingActive(), recordingNotice()};
    if (now != shown) {
        shown = std::move(now);
        windowSetTitle(windowTitleFor(shown.paused, shown.recording, shown.notice));
    }
}
