#pragma once
// The window's title, which names the song playing and tells when the host pauses or records.
#include <string>

// "Vortelix", then " - " and the song's title when one plays (song not empty), then " - paused",
// " - recording" or " - paused, recording".
std::string windowTitleFor(const std::string& song, bool paused, bool recording);
std::string windowTitleFor(bool paused, bool recording);
// The song, the pause or the recording changed: the window's title and the media player's
// status follow.
void windowStatusChanged();
