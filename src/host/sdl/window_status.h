#pragma once
// The window's title, which names the song playing and tells when the host pauses or records.
#include <string>

// "Vortelix", then " - " and the song's title when one plays (song not empty), then " - paused",
// " - recording" or " - paused, recording", then " - " and the notice when there is one.
std::string windowTitleFor(const std::string& song, bool paused, bool recording,
                           const std::string& notice = "");
// Sets the window's title from the song, the pause, the recording and the recording's notice as
// they are now, and tells the media player a turn of the pause; called at every pass of the host
// and every look while paused.
void windowStatusFollow();
// The last text screen waits in the window for a key: from now on the title says
// "press a key to close" and nothing else.
void windowStatusAtExitPage();
