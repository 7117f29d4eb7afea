#pragma once
// The window's title, which tells when the host pauses or records.
#include <string>

// "Vortelix", with " - paused", " - recording" or " - paused, recording", then " - " and the
// notice when there is one.
std::string windowTitleFor(bool paused, bool recording, const std::string& notice = "");
// The pause or the recording started or ended: the window's title follows, without a notice.
void windowStatusChanged();
// Something the user asked for cannot be done: the title says so until the status next changes.
void windowStatusNotice(const std::string& notice);
