#pragma once
// The sound through the page's AudioWorklet: the kit's mixer fills chunks on the main flow, the
// page posts them to the worklet, which plays them and counts the frames it played.
#include <cstdint>

// Called from hostIdle: drops or remixes what the worklet holds when the program's pass asked
// for it, then tops its queue up to what the page's state needs (more while it is hidden, when
// the browser wakes the page seldom).
void audioPump(bool hidden);
// The sample frames the worklet has played since the page started, and their rate: the clock a
// hidden page's ticks follow. False while no sound plays.
bool audioFramesPlayed(double& frames, std::uint32_t& rateHz);
// Silences the worklet (paused) or lets it play on, holding what it has.
void audioPause(bool paused);
// The run ends: silence at once.
void audioSilence();
