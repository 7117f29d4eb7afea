#include "host/web/media_session.h"

#include <strings.h>

#include <string>

#include "data/song_table.h"
#include "host/web/input.h"
#include "host/web/page.h"
#include "sound/now_playing.h"

namespace {

constexpr int kNoSong = -1;
constexpr int kFirstSongRow = 1; // F1's; row 0 is the start-up tune
constexpr int kLastSongRow = 12; // F12's

int currentRow = kNoSong;
std::uint32_t changesSeen = 0;

int rowForFile(const std::string& fileName) {
    for (int row = 0; row < kSongCount; ++row) {
        if (strcasecmp(songTable[row].fileName, fileName.c_str()) == 0) {
            return row;
        }
    }
    return kNoSong;
}

} // namespace

void mediaSessionFollow() {
    const std::uint32_t changes = nowPlayingChanges();
    if (changes == changesSeen) {
        return;
    }
    changesSeen = changes;
    const NowPlaying playing = nowPlaying();
    currentRow = playing.fileName.empty() ? kNoSong : rowForFile(playing.fileName);
    const bool named = currentRow != kNoSong && songTable[currentRow].title != nullptr;
    pageSongChanged(named ? songTable[currentRow].title : "");
}

void mediaSessionStep(int step) {
    constexpr int kSongs = kLastSongRow - kFirstSongRow + 1;
    int row = 0;
    if (currentRow < kFirstSongRow || currentRow > kLastSongRow) {
        row = step > 0 ? kFirstSongRow : kLastSongRow;
    } else {
        row = kFirstSongRow + ((currentRow - kFirstSongRow + step) % kSongs + kSongs) % kSongs;
    }
    const std::string key = "F" + std::to_string(row - kFirstSongRow + 1);
    inputSendKey(key.c_str());
}
