#pragma once
// The canvas as the PC's screen: video memory through the DAC in graphics mode, the console's
// text-mode cells otherwise (the setup dialog, the messages, the exit page), as the desktop's
// window shows them when there is no terminal.
#include "host/sdl/text/text_console.h"

// Puts on the canvas what changed since the last present; the graphics screen only when video
// memory or the DAC changed.
void screenPresentIfChanged();
// The console's cells, which text mode shows.
TextConsole& screenConsole();
// Shows the console's cells now, the cursor as cursorPhaseShown says.
void screenShowText(bool cursorPhaseShown);
