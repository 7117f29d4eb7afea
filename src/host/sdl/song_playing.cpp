#include "host/sdl/song_playing.h"

#include <strings.h>

#include "data/song_table.h"
#include "host/sdl/mpris.h"
#include "sound/now_playing.h"

namespace {

SongPlaying current;
std::uint32_t changesSeen = 0;

} // namespace

int songRowForFile(const std::string& fileName) {
    for (int row = 0; row < kSongCount; ++row) {
        if (strcasecmp(songTable[row].fileName, fileName.c_str()) == 0) {
            return row;
        }
    }
    return kNoSong;
}

SongPlaying songPlayingFor(const std::string& fileName, std::int64_t lengthUs) {
    SongPlaying song;
    if (fileName.empty()) {
        return song;
    }
    song.playing = true;
    song.row = songRowForFile(fileName);
    song.lengthUs = lengthUs;
    if (song.row != kNoSong && songTable[song.row].title != nullptr) {
        song.title = songTable[song.row].title;
    }
    return song;
}

int songRowAfter(int row, int step) {
    if (row < kFirstSongRow || row > kLastSongRow) {
        return step > 0 ? kFirstSongRow : kLastSongRow;
    }
    constexpr int kSongs = kLastSongRow - kFirstSongRow + 1;
    return kFirstSongRow + ((row - kFirstSongRow + step) % kSongs + kSongs) % kSongs;
}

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
    changesSeen = changes;
    const NowPlaying playing = nowPlaying();
    current = songPlayingFor(playing.fileName, playing.lengthUs);
    mprisSongChanged();
}
