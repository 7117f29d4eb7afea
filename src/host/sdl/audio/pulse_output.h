#pragma once
// The output straight to a PulseAudio server: one stream, filled from its client thread as the
// server asks, with nothing of SDL's audio layer in between.
#include <memory>

#include "host/sdl/audio/audio_sink.h"
#include "pc/audio.h"

// Whether the environment leaves the choice of the output to us, or names PulseAudio.
bool pulseWanted();
// Connects to the server and starts a stream of format, filled by fill as the server asks;
// nothing when no server answers or it refuses the stream.
std::unique_ptr<AudioSink> pulseSinkOpen(const AudioFormat& format, AudioFill fill);
