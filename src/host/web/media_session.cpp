/*
 * Tells the page the title when the song changes, and turns track steps into function key presses
 * counted from the row last seen playing.
 */
#include "host/web/media_session.h"

#include <string>

#include "host/shared/song_rows.h"
#include "host/web/input.h"
#include "host/web/page.h"
#include "sound/now_playing.h"

namespace {

int currentRow = kNoSong;
std::uint32_t changesSeen = 0;

} // namespace

void mediaSessionFollow() {
    const std::uint32_t changes = nowPlayingChanges();
    if (changes == changesSeen) {
        return;
    }
    changesSeen = changes;
    const NowPlaying playing = nowPlaying();
    const SongPlaying song = songPlayingFor(playing.fileName, playing.lengthUs);
    currentRow = song.row;
    pageSongChanged(song.title);
}

void mediaSessionStep(int step) {
    const int row = songRowAfter(currentRow, step);
    // The first song row gives F1, the row two below it F3.
    const std::string key = "F" + std::to_string(row - kFirstSongRow + 1);
    inputSendKey(key.c_str());
}
