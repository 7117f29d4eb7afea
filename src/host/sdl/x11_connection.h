#pragma once
// The X connection under an SDL window.
#include <SDL.h>

// The descriptor the window's X connection reads from, or -1 when SDL drives it some other way.
int x11ConnectionDescriptor(SDL_Window* window);
