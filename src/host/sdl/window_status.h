#pragma once
// The window's title, which tells when the host pauses or records.
#include <string>

// "Vortelix", with " - paused", " - recording" or " - paused, recording", then " - " and the
// notice when there is one.
std::string windowTitleFor(bool paused, bool recording, const std::string& notice = "");
// Sets the window's title from the pause, the recording and the recording's notice as they are
// now; called at every pass of the host and every look while paused.
void windowStatusFollow();
