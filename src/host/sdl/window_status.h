#pragma once
// The window's title, which tells when the host pauses or records.
#include <string>

// "Vortelix", with " - paused", " - recording" or " - paused, recording".
std::string windowTitleFor(bool paused, bool recording);
// The pause or the recording started or ended: the window's title follows.
void windowStatusChanged();
