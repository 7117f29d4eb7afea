#include "host/sdl/window_status.h"

#include <string_view>

#include "host/sdl/capture/recording.h"
#include "host/sdl/mpris.h"
#include "host/shared/pause.h"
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

namespace {

// What the title says: the window opens with "Vortelix".
struct Status {
    std::string song;
    bool paused = false;
    bool recording = false;
    std::string notice;
};

Status shown;
// The last text screen waits for a key: the title says that alone. Set at exit, so nothing here
// may be made then that the exit has already destroyed.
bool atExitPage = false;
constexpr std::string_view kExitPageNotice = "press a key to close";

} // namespace

// Compared in place and copied only when something turned: this runs at every pass of the host.
void windowStatusFollow() {
    const std::string_view song = atExitPage ? std::string_view{} : songPlaying().title;
    const bool paused = !atExitPage && pauseActive();
    const bool recording = !atExitPage && recordingActive();
    const std::string_view notice = atExitPage ? kExitPageNotice : recordingNotice();
    if (song == shown.song && paused == shown.paused && recording == shown.recording &&
        notice == shown.notice) {
        return;
    }
    const bool pauseTurned = paused != shown.paused;
    shown.song = song;
    shown.paused = paused;
    shown.recording = recording;
    shown.notice = notice;
    windowSetTitle(windowTitleFor(shown.song, shown.paused, shown.recording, shown.notice));
    if (pauseTurned) {
        mprisStatusChanged();
    }
}

void windowStatusAtExitPage() {
    atExitPage = true;
    windowStatusFollow();
}
