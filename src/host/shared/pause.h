#pragma once
// The host's pause: the virtual PC's clock stops, the sound is silent, the screen stays.
#include <chrono>

#include "host/shared/display_clock.h"

// Whether the run is paused now; read by the audio thread too.
bool pauseActive();
// Pauses, or resumes.
void pauseToggle();
// How long the run has stood paused in all, the pause going on now included.
HostClock::duration pausedTotal();
// The virtual clock's epoch moves on by this much at a resume; taken once.
HostClock::duration pauseTakeResumeShift();
