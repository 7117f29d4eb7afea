#include "host/sdl/window_status.h"

#include "host/sdl/capture/recording.h"
#include "host/sdl/mpris.h"
#include "host/sdl/run/pause.h"
#include "host/sdl/song_playing.h"
#include "host/sdl/video/window.h"

std::string windowTitleFor(const std::string& song, bool paused, bool recording,
                           const std::string& notice) {
    std::string title = "Vortelix";
    if (!song.empty()) {
        title += " - " + song;
    }
    if (paused || recording) {
        title += " - ";
        title += paused ? (recording ? "paused, recording" : "paused") : "recording";
    }
    if (!notice.empty()) {
        title += " - " + notice;
    }
    return title;
}

std::string windowTitleFor(bool paused, bool recording, const std::string& notice) {
    return windowTitleFor("", paused, recording, notice);
}

namespace {

struct Status {
    std::string song;
    bool paused = false;
    bool recording = false;
    std::string notice;
    bool operator==(const Status&) const = default;
};

Status shown; // what the title says: the window opens with "Vortelix"

} // namespace

void windowStatusFollow() {
    Status now{songPlaying().title, pauseActive(), recordingActive(), recordingNotice()};
    if (now == shown) {
        return;
    }
    const bool pauseTurned = now.paused != shown.paused;
    shown = std::move(now);
    windowSetTitle(windowTitleFor(shown.song, shown.paused, shown.recording, shown.notice));
    if (pauseTurned) {
        mprisStatusChanged();
    }
}
