#pragma once
// Which module the kit plays, for a host that names it (a window title, a media player's
// metadata); the program never asks. Read on the main flow, where the program's calls change it.
#include <cstdint>
#include <string>

struct NowPlaying {
    std::string fileName;      // as given to moduleLoad; empty while nothing plays
    std::int64_t lengthUs = 0; // one pass through the song, as libopenmpt times it
};

// Counts every song started or stopped: a host compares it with the count it last saw.
std::uint32_t nowPlayingChanges();
NowPlaying nowPlaying();
// How far into its song the player has mixed, in microseconds; 0 while nothing plays.
std::int64_t nowPlayingPositionUs();
