#pragma once
// The run as a media player on the session bus (MPRIS 2, org.mpris.MediaPlayer2.vortelix): it
// names the song, and Next, Previous and Play/Pause work as the song keys and the pause key do.
// All on the main flow: the bus is read once a frame, after the frame's wait.
#include <cstdint>
#include <string>

#include "host/sdl/song_playing.h"

// A song's metadata as the service gives it.
struct MprisTrack {
    std::string trackId;       // an object path of its own for each song
    std::string title;         // "" when the song has none (the start-up tune)
    int trackNumber = 0;       // the F key's number, 0 for none
    std::int64_t lengthUs = 0; // 0 while nothing plays
};
MprisTrack mprisTrackFor(const SongPlaying& song);
// "Playing", "Paused" or "Stopped" (nothing plays).
const char* mprisPlaybackStatus(const SongPlaying& song, bool paused);

// Connects to the session bus and takes the service's name (or an instance name when another
// run has it); without DBUS_SESSION_BUS_ADDRESS, or when that fails, the run goes on without
// the service and says nothing. Called every frame, it tries at the first: the service is on
// the bus from then until the process ends (it leaves before the exit page waits for a key),
// while the frames answer it.
void mprisStart();
// Acts on every call the bus has brought and sends what is queued; never blocks.
void mprisProcessPending();
// The song changed (songPlaying): its metadata and status go out as changed properties.
void mprisSongChanged();
// The pause changed: the status goes out when it is not what was last sent.
void mprisStatusChanged();
