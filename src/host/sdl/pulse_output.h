#pragma once
// The output straight to a PulseAudio server: one stream, filled from its client thread as the
// server asks, with nothing of SDL's audio layer in between.
#include <cstddef>
#include <cstdint>

#include "pc/audio.h"

// Fills one buffer of the output (the audio thread, either output's).
using AudioFill = void (*)(std::uint8_t* stream, std::size_t bytes);

// Whether the environment leaves the choice of the output to us, or names PulseAudio.
bool pulseWanted();
// Connects to the server and starts a stream of format, filled by fill as the server asks;
// false when no server answers or it refuses the stream.
bool pulseOpen(const AudioFormat& format, AudioFill fill);
void pulseClose();
bool pulseIsOpen();
// The stream stopped by the server or its connection lost; reopened by the caller.
bool pulseLost();
// Stops (true) or resumes the stream; stopped, nothing is asked of the fill.
void pulseCork(bool corked);
bool pulseCorked();
// Drops what the stream holds and has not played; the fill is asked for it again at once.
void pulseDiscardQueued();
// The most the stream is given ahead of the speaker: its length and one request.
std::uint32_t pulseAheadFrames();
// Keeps the fill out while the kit changes what it mixes; not nested, and given up by a close.
void pulseLockFill();
void pulseUnlockFill();
// Frames given to the stream and not yet heard, by the server's own account.
std::uint32_t pulseLatencyFrames();
