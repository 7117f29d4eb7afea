/*
 * Caches the playing song and rebuilds it only when the change counter moves; the media player
 * service is told once the copy is up to date.
 */
#include "host/sdl/song_playing.h"

#include "host/sdl/mpris.h"
#include "sound/now_playing.h"

namespace {

SongPlaying current;
std::uint32_t changesSeen = 0;

} // namespace

SDL_Scancode songKeyFor(int row) {
    // SDL's scan codes for F1 to F12 follow one another.
    return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (row - kFirstSongRow));
}

const SongPlaying& songPlaying() {
    return current;
}

void songPlayingFollow() {
    const std::uint32_t changes = nowPlayingChanges();
    if (changes == changesSeen) {
        return;
    }
    // Stored before the song is read, so a change landing in between is followed on the next call.
    changesSeen = changes;
    const NowPlaying playing = nowPlaying();
    current = songPlayingFor(playing.fileName, playing.lengthUs);
    mprisSongChanged();
}
