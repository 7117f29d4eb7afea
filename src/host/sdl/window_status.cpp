#include "host/sdl/window_status.h"

#include "host/sdl/mpris.h"
#include "host/sdl/pause.h"
#include "host/sdl/recording.h"
#include "host/sdl/song_playing.h"
#include "host/sdl/window.h"

std::string windowTitleFor(const std::string& song, bool paused, bool recording) {
    std::string title = "Vortelix";
    if (!song.empty()) {
        title += " - " + song;
    }
    if (paused || recording) {
        title += " - ";
        title += paused ? (recording ? "paused, recording" : "paused") : "recording";
    }
    return title;
}

std::string windowTitleFor(bool paused, bool recording) {
    return windowTitleFor("", paused, recording);
}

void windowStatusChanged() {
    windowSetTitle(windowTitleFor(songPlaying().title, pauseActive(), recordingActive()));
    mprisStatusChanged();
}
