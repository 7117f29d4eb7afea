#pragma once
// Song changes: the function key of a row presses its button and replaces the playing module.
#include <cstdint>

// The row whose module plays; 0 (the start-up tune) until the first function key.
extern std::uint16_t currentSong;

// The action of F1..F12 (n 1..12): nothing for the song that plays, else the buttons and a switch.
void selectSong(int n);
// Stops and frees the playing module, loads and starts row n's, restarts the elapsed time.
void switchSong(int n);
