#pragma once
// The X connection under an SDL window.
#include <SDL.h>

// The descriptor the window's X connection reads from, or -1 when SDL drives it some other way.
int x11ConnectionDescriptor(SDL_Window* window);
// Sends what Xlib holds for the server and reads what the server has sent; whether events are
// then queued for SDL to take (SDL_PumpEvents). False for a window on another video driver.
bool x11EventsPending(SDL_Window* window);
