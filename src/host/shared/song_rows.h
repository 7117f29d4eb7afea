#pragma once
// The song the kit plays, named from the program's song table, and the songs' F-key order: what
// a host shows as playing (a window's title, a media player service, a page's media session) and
// where its next and previous lead.
#include <cstdint>
#include <string>

constexpr int kNoSong = -1;
constexpr int kFirstSongRow = 1; // F1's; row 0 is the start-up tune
constexpr int kLastSongRow = 12; // F12's

struct SongPlaying {
    bool playing = false;      // whether the kit plays a module at all
    int row = kNoSong;         // in the song table; kNoSong while nothing plays or for a module
                               // the table does not name
    std::string title;         // "" for the start-up tune and for no song
    std::int64_t lengthUs = 0; // one pass through the module
};

// The table's row whose module has this file name (DOS names: case does not count), or kNoSong.
int songRowForFile(const std::string& fileName);
// What the kit says plays, named.
SongPlaying songPlayingFor(const std::string& fileName, std::int64_t lengthUs);
// The song a step of +1 (next) or -1 (previous) leads to, in F-key order, round from F12 to F1
// and back; from the start-up tune or no song, next is F1 and previous F12.
int songRowAfter(int row, int step);
