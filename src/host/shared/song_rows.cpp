/*
 * Finds a module's row in the song table by file name, fills in what is playing from that row, and
 * steps through the F-key rows as a ring.
 */
#include "host/shared/song_rows.h"

#include <strings.h>

#include "data/song_table.h"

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
    // C++ remainders keep the sign, so kSongs is added before the second remainder: row 1 with
    // step -1 gives -1, then 11, hence row 12.
    return kFirstSongRow + ((row - kFirstSongRow + step) % kSongs + kSongs) % kSongs;
}
