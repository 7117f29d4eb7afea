/*
 * Splits a host key press into two steps, choosing the action and running it, so a caller can
 * recognise a held key's repeats as the host's without running the action again.
 */
#include "host/sdl/input/host_keys.h"

#include <cstdio>
#include <system_error>

#include "host/capture/screen_image.h"
#include "host/sdl/capture/recording.h"
#include "host/shared/pause.h"
#include "host/shared/capture_folder.h"

namespace {

void saveScreenshot() {
    // An empty path ends the attempt with nothing written and no message from here.
    const std::filesystem::path file = nextCaptureFileHere("png");
    if (file.empty()) {
        return;
    }
    if (const OutputResult written = writeScreenPng(file.string(), screenImage()); !written) {
        std::fprintf(stderr, "vortelix: cannot write %s: %s\n", file.c_str(),
                     written.reason.c_str());
        releaseCaptureFile(file);
    }
}

} // namespace

HostKey hostKeyFor(SDL_Scancode key, Uint16 modifiers) {
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & KMOD_ALT) != 0;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    // X servers and Wayland desktops on Linux keep Ctrl+Alt+F5 to switch to console 5, so
    // Ctrl+Shift+F5 records too.
    if (key == SDL_SCANCODE_F5 && ctrl) {
        // Shift, Alt or both beside Ctrl select the recording; F5 without Ctrl falls through to
        // None.
        return alt || shift ? HostKey::Recording : HostKey::Screenshot;
    }
    // Modifiers are not looked at, so Pause with Ctrl or Shift held counts too.
    if (key == SDL_SCANCODE_PAUSE) {
        return HostKey::Pause;
    }
    return HostKey::None;
}

// Recording and Pause are toggles, so running this for a key repeat would undo the press.
void hostKeyRun(HostKey key) {
    switch (key) {
    case HostKey::Screenshot:
        saveScreenshot();
        break;
    case HostKey::Recording:
        recordingToggle();
        break;
    case HostKey::Pause:
        pauseToggle();
        break;
    case HostKey::None:
        break;
    }
}
