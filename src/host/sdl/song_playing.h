#pragma once
// The song the kit plays (host/shared/song_rows.h), followed once a frame on the main flow for
// the window's title and the media player service.
#include <SDL.h>

#include "host/shared/song_rows.h"

// The function key that chooses a song row (1..12).
SDL_Scancode songKeyFor(int row);

// The song as last followed.
const SongPlaying& songPlaying();
// Called once a frame: when the kit started or stopped a song since, the window's title and the
// media player service follow.
void songPlayingFollow();
