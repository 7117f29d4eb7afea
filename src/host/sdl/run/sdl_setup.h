#pragma once
// What SDL is told before any of its subsystems starts, and its end at process exit.
#include <string>

// Sets the hints once and arranges for SDL to quit at exit; called before each SDL_InitSubSystem.
void sdlPrepare();
// Arranges for SDL to end at exit, once. Called before the virtual PC registers its own exit
// routines, SDL ends after them, so the window can still show what they leave on the console.
void sdlEndAtExit();
// Called when the program asks for the display and none can be had: the reason (no display named,
// the X server refused, SDL's error) goes to stderr at exit, after the program's own message.
void sdlNoteNoDisplay();
// Why the display could not be had, as noted; empty when it could.
const std::string& sdlNoDisplayReason();
// Closes what the host holds open and quits SDL, at exit; defined with the host's hooks, which
// know every part.
void sdlEnd();
