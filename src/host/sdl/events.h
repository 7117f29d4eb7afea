#pragma once
// SDL's events as the virtual PC sees them: key bytes, the window closing, device changes.
#include <SDL.h>

// Acts on one event.
void eventHandle(const SDL_Event& event);
// Acts on every event waiting, without blocking.
void eventsPump();
// Called when the program has had a frame with the key bytes delivered so far: key bytes held
// behind a make code go on (see key_pacing.h).
void eventsFramePassed();
