#pragma once
// The frame clock: a 16-bit counter the kit's display-synchronised timer advances once a frame.
#include <cstdint>

extern std::uint16_t frameCount;

// Called by the kit's timer once per display frame, just before the retrace.
void frameTick();
// Returns when frameCount next changes; waits through hostIdle, never spins.
void waitFrame();
