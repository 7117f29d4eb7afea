#pragma once
// The audio output's upkeep in the main flow.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "pc/audio.h"

// Notes an output device that went away or came; the device is reopened by audioService.
void audioHandleEvent(const SDL_Event& event);
// Reopens a lost output device (at once, then once a second while it fails). Called from
// hostIdle, never while the audio lock is held.
void audioService();
// SDL's device for the output: the one playing, or the one kept after a close; 0 for none.
SDL_AudioDeviceID audioOutputDevice();

// The sample frames given to the output and not yet heard: the device plays a buffer after the
// one it holds, so the last fill (fillFrames) starts bufferFrames after it was made, and the
// speaker has come secondsSinceFill on since then. Never below 0.
std::uint32_t audioUnheardFrames(std::uint32_t fillFrames, std::uint32_t bufferFrames,
                                 double secondsSinceFill, std::uint32_t rateHz);
// The format the output plays now; nothing while it is closed.
std::optional<AudioFormat> audioOutputFormat();
// The most the output is given ahead of the speaker, in sample frames.
std::uint32_t audioOutputAheadFrames();
// Closes the output device now, a device kept open for a quick reopen too (the run's end).
void audioCloseForGood();
// Why the sound kit's last open found no output at all (the sound server's and SDL's reasons);
// empty when none failed or one opened since.
const std::string& audioUnopenedReason();
