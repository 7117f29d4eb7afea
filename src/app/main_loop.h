#pragma once
// The main loop: one pass per display frame until Esc is held.
#include <cstdint>

#include "data/song_table.h"
#include "sound/sound.h"

// The volume last given to the sound device, 0..64.
extern std::int16_t masterVolume;
extern std::uint16_t lastHandledScanCode;
// Calendar seconds at which the playing module started.
extern std::int32_t songStartTime;
// The kit's player status, refreshed each pass and at every song change.
extern PlayerInfo* playerInfo;

// Returns when escPressed is 1 at the start of a pass.
void mainLoop();
// One pass without its wait: player status, the newest key, the readouts, a scroll step.
// Allocates nothing.
void mainLoopPass();
// The key command of one scan code; bytes not in the key table do nothing.
void runKeyCommand(std::uint8_t scanCode);
