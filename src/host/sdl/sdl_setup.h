#pragma once
// What SDL is told before any of its subsystems starts, and its end at process exit.

// Sets the hints once and arranges for SDL to quit at exit; called before each SDL_InitSubSystem.
void sdlPrepare();
