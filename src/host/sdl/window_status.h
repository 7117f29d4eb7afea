#pragma once
// The window's title, which tells when the host pauses or records.
#include <string>

// "Vortelix", with " - paused", " - recording" or " - paused, recording".
std::string windowTitleFor(bool paused, bool recording);
// Sets the window's title from the pause and the recording as they are now; called at every pass
// of the host and every look while paused.
void windowStatusFollow();
