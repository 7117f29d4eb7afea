#pragma once
// The keys the host keeps for itself in the window; the program never sees them.
#include <SDL.h>

enum class HostKey {
    None,
    Screenshot, // Ctrl+F5: a PNG of the screen in the capture folder
    Recording,  // Ctrl+Shift+F5 or Ctrl+Alt+F5: starts or finishes a recording there
    Pause,      // Pause, Alt+Pause: the run stands still, or goes on
};

// What a key press with these modifiers (SDL's KMOD_ bits) asks of the host.
HostKey hostKeyFor(SDL_Scancode key, Uint16 modifiers);
// Does it.
void hostKeyRun(HostKey key);
