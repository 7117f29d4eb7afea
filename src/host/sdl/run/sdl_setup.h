#pragma once
// What SDL is told before any of its subsystems starts, and its end at process exit.

// Sets the hints once and arranges for SDL to quit at exit; called before each SDL_InitSubSystem.
void sdlPrepare();
// Arranges for SDL to end at exit, once. Called before the virtual PC registers its own exit
// routines, SDL ends after them, so the window can still show what they leave on the console.
void sdlEndAtExit();
// Closes what the host holds open and quits SDL, at exit; defined with the host's hooks, which
// know every part.
void sdlEnd();
