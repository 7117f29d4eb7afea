#pragma once
// The window's icon: the hicolor icon's art, its pixels built into the program, so no file is
// read at run time.
struct SDL_Window;

// Right after the window is made. A build without the demo disk has no art, and sets none.
void windowIconSet(SDL_Window* window);
