#pragma once
// The X server's connection going away under the program (the window killed by another client,
// the session ending). Xlib would exit(1) at once, and the exit routines would then wait for
// the dead server for ever; instead the run ends the program's own way, as when the window is
// closed, and nothing touches the display again.
#include <SDL.h>

// Takes over the fatal error path of the X connection the window lives on; nothing for a window
// on another video driver. Called for each window created.
void displayLossWatch(SDL_Window* window);
// True once the connection is gone: from then on no call may reach the display.
bool displayLost();
