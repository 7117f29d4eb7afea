#pragma once
// SDL's events as the virtual PC sees them: key bytes (a click or tap on a song button among
// them), the window closing, device changes.
#include <SDL.h>

// Acts on one event.
void eventHandle(const SDL_Event& event);
// Acts on every event waiting, without blocking.
void eventsPump();
// Whether eventsPump would find something: an event in SDL's queue (one another thread pushed,
// one left by a call that acted on the window) or one the window's connection brought.
bool eventsWaiting();
// Whether SDL has gone long enough without eventsPump that the work it times itself (a focus
// change settling, the screen saver held off) would fall behind.
bool eventsLookDue();
// Called when the program has had a frame with the key bytes delivered so far: key bytes held
// behind a make code go on (see key_pacing.h).
void eventsFramePassed();
// A key pressed and released for the program as a tap on the keyboard would be.
void eventsSendKey(SDL_Scancode key);
