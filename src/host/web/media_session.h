#pragma once
// The browser's media session: the song playing as its title, next and previous track as the
// next or previous song's F key, in F-key order round from F12 to F1, as the desktop's MPRIS does.

// Called once a frame: when the kit started or stopped a song since, the page's metadata follows.
void mediaSessionFollow();
// Next (+1) or previous (-1) track.
void mediaSessionStep(int step);
