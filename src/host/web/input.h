#pragma once
// The page's keys, taps and media keys on their way to the program, once per idle call.
#include "host/web/page.h"

// Acts on what the page queued: keys become scan codes through key pacing, the pause key and
// the media session's play/pause toggle the pause, its next/previous track send a song's F key,
// and a press on the canvas is mapped to the screen pixel under it.
void inputDrain();
// A frame has passed with the program looking at the keys delivered.
void inputFramePassed();
// Sends the make and break code of the key at this browser code.
void inputSendKey(const char* code);
// A press on the screen at this pixel (0..639, 0..479): the song buttons' hit test takes it.
void inputScreenPressed(int x, int y);
